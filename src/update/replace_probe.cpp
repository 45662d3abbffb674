#include "update/replace_probe.h"

#include "platform/platform.h"

REPLACE_PROBE ProbeReplacement(const ANSI_TEXT& path) {
    // Without backup semantics Windows opens no folder at all ("access denied"
    // whatever the rights), and a staged folder would seem the user's want of a right.
    const HANDLE file =
        CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return REPLACE_PROBE::OPENS;
    }
    switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return REPLACE_PROBE::HELD;
    case ERROR_ACCESS_DENIED: return REPLACE_PROBE::DENIED;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return REPLACE_PROBE::MISSING;
    default: return REPLACE_PROBE::OTHER;
    }
}

bool MayAddTo(const ANSI_TEXT& folder) {
    const HANDLE handle = CreateFileA(folder.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(handle);
    return true;
}
