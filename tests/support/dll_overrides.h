// Under wine: a program that loads without some DLLs, as on a system where they
// cannot be loaded (no desktop heap left, a service session).
#pragma once

#include <string>
#include <vector>

// For the object's life, the program of that file name ("x.exe") is denied the
// named DLLs by wine's per-program overrides
// (HKCU\Software\Wine\AppDefaults\<program>\DllOverrides, each DLL "disabled").
// Natively there is nothing to deny: constructing one throws.
class DLLS_DENIED {
public:
    DLLS_DENIED(const std::string& program, const std::vector<std::string>& dlls);
    ~DLLS_DENIED();
    DLLS_DENIED(const DLLS_DENIED&) = delete;
    DLLS_DENIED& operator=(const DLLS_DENIED&) = delete;

private:
    std::string key_;
};
