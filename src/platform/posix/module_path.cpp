// The module path, in a file of its own so that a test build of the launcher can
// link a stand-in for GetModuleFileNameA in its place.
#include <cstring>

#include "platform/posix/posix_layer.h"

using namespace posix_layer;

namespace {

// A copy that fits, cut and zero-terminated otherwise; the Windows result rules.
DWORD CopyOut(const std::string& value, LPSTR buffer, DWORD size) {
    if (size == 0) return 0;
    const std::size_t copied = value.size() < size ? value.size() : size - 1;
    std::memcpy(buffer, value.data(), copied);
    buffer[copied] = '\0';
    return value.size() < size ? static_cast<DWORD>(value.size()) : size;
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
    // A path without a Windows form (one holding "\", one outside the drive) is
    // not reported.
    const std::string launcher = ExecutablePath();
    if (launcher.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    // As Windows gives it on a legacy code page: a character the page lacks by
    // its best fit, else "?".
    return CopyOut(ListedNameOf(launcher), buffer, size);
}
