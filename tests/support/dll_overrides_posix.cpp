// Natively the launcher loads no DLLs: there is nothing to deny.
#include <stdexcept>

#include "support/dll_overrides.h"

DLLS_DENIED::DLLS_DENIED(const std::string& program, const std::vector<std::string>&) {
    throw std::logic_error("no DLLs to deny " + program + " natively");
}

DLLS_DENIED::~DLLS_DENIED() = default;
