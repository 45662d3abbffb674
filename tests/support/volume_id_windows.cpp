// The file system a path lies on, on Windows: its volume's serial number.
#include "support/test_support.h"

std::optional<std::uint64_t> VolumeIdOf(const fs::path& path) {
    // Backup semantics: a folder can be opened too.
    const HANDLE handle =
        CreateFileA(LauncherPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    FILE_ID_INFO info = {};
    const BOOL asked = GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info);
    CloseHandle(handle);
    if (!asked) return std::nullopt;
    return info.VolumeSerialNumber;
}
