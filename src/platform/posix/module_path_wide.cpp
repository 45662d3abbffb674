// The executable's own path, and its UTF-16 form (GetModuleFileNameW). A file
// apart from GetModuleFileNameA's, so that a stand-in for that call can be
// linked in place of module_path.cpp with this one still here.
#include <unistd.h>

#include "platform/posix/posix_layer.h"

using namespace posix_layer;

std::string posix_layer::ExecutablePath() {
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
        if (length < 0) return std::string();
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    return LauncherFormOf(path);
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
    const std::string path = ExecutablePath();
    const int units = path.empty() ? 0
                                   : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                                         static_cast<int>(path.size()), nullptr, 0);
    if (units <= 0) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), &wide[0], units);
    // As the A form: a copy that fits, else cut and zero-terminated, giving the size.
    if (size == 0) return 0;
    const std::size_t copied = wide.size() < size ? wide.size() : size - 1;
    wide.copy(buffer, copied);
    buffer[copied] = u'\0';
    return wide.size() < size ? static_cast<DWORD>(wide.size()) : size;
}
