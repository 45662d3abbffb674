// The renames and deletions of a whole update and of removals, with the
// patience of the moves (file_move.cpp).
#include "update/file_move.h"
#include "update/replace_probe.h"
#include "util/read_only.h"

std::optional<MOVE_RESULT> FILE_MOVER::AfterRefusal(const ANSI_TEXT& path, DWORD error, std::size_t& retry) {
    if (error == ERROR_ACCESS_DENIED) {
        // As for a move: only a probe refused with "access denied" tells a want of a right.
        if (ProbeReplacement(path) == REPLACE_PROBE::DENIED) return MOVE_RESULT{MOVE_OUTCOME::DENIED, error};
    } else if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) {
        return MOVE_RESULT{MOVE_OUTCOME::FAILED, error};
    }
    return WaitToRetry(error, retry);
}

MOVE_RESULT FILE_MOVER::Rename(const ANSI_TEXT& from, const ANSI_TEXT& to) {
    for (std::size_t retry = 0;;) {
        if (MoveFileExA(from.c_str(), to.c_str(), 0)) return MOVE_RESULT{MOVE_OUTCOME::MOVED, ERROR_SUCCESS};
        if (const std::optional<MOVE_RESULT> final = AfterRefusal(from, GetLastError(), retry)) return *final;
    }
}

MOVE_RESULT FILE_MOVER::Remove(const ANSI_TEXT& path, bool folder) {
    bool readOnlyCleared = false;
    for (std::size_t retry = 0;;) {
        if (folder ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str()))
            return MOVE_RESULT{MOVE_OUTCOME::MOVED, ERROR_SUCCESS};
        const DWORD error = GetLastError();
        // Files copied from read-only media keep the attribute; a file with
        // other names keeps it (ClearReadOnly), and is never removed anyway.
        if (error == ERROR_ACCESS_DENIED && !readOnlyCleared) {
            readOnlyCleared = true;
            const DWORD attributes = GetFileAttributesA(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
                if (ClearReadOnly(path, attributes)) continue;
                return MOVE_RESULT{MOVE_OUTCOME::DENIED, error};
            }
        }
        if (const std::optional<MOVE_RESULT> final = AfterRefusal(path, error, retry)) return *final;
    }
}
