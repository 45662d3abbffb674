#include "core/restart_marker.h"

#include "platform/platform.h"

namespace {
// Closes and deletes the marker on every way out, an out-of-memory one included.
struct OPEN_MARKER {
    HANDLE file;
    const ANSI_TEXT& path;
    ~OPEN_MARKER() {
        CloseHandle(file);
        DeleteFileA(path.c_str());
    }
};
}  // namespace

bool ConsumeRestartMarker(const ANSI_TEXT& path, BYTE_BUFFER& buffer) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    OPEN_MARKER marker{file, path};
    const DWORD size = GetFileSize(file, nullptr);
    buffer.Allocate(size);
    DWORD read = 0;
    if (!ReadFile(file, buffer.Data(), size, &read, nullptr)) return false;
    return buffer.ToText() == "1";
}
