#include "update/file_move.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

#include "util/read_only.h"

namespace {

bool InUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Removes a temporary copy, keeping the error that made the move fail.
void Discard(const ANSI_TEXT& temporary) {
    const DWORD error = GetLastError();
    ClearReadOnly(temporary);
    DeleteFileA(temporary.c_str());
    SetLastError(error);
}

bool MoveOnce(const ANSI_TEXT& source, const ANSI_TEXT& destination) {
    if (MoveFileExA(source.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    if (GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
    // The staged file stays until its copy has replaced the destination: a crash
    // at any point leaves it for the next run to apply again.
    const ANSI_TEXT temporary = TemporaryNameFor(destination);
    ClearReadOnly(temporary);
    if (!CopyFileA(source.c_str(), temporary.c_str(), FALSE)) {
        Discard(temporary);
        return false;
    }
    if (!MoveFileExA(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        Discard(temporary);
        return false;
    }
    ClearReadOnly(source);
    DeleteFileA(source.c_str());
    return true;
}

}  // namespace

ANSI_TEXT TemporaryNameFor(const ANSI_TEXT& destination) {
    const std::int32_t slash = destination.FindLast("\\");
    // FNV-1a of the file's name: short, and stable from run to run.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = static_cast<std::size_t>(slash + 1); i < destination.size(); ++i)
        hash = (hash ^ static_cast<unsigned char>(destination[i])) * 16777619u;
    char name[24];
    std::snprintf(name, sizeof name, "~upd%08x.tmp", static_cast<unsigned>(hash));
    return destination.Mid(0, slash + 1) + name;
}

MOVE_RESULT FILE_MOVER::Move(const STAGED_ENTRY& entry, ENTRY_PLAN plan) {
    bool readOnlyCleared = false;
    for (std::size_t retry = 0;;) {
        if (MoveOnce(entry.source, entry.destination)) return MOVE_RESULT{MOVE_OUTCOME::MOVED, ERROR_SUCCESS};
        const DWORD error = GetLastError();
        const MOVE_RESULT failed{MOVE_OUTCOME::FAILED, error};
        if (error == ERROR_ACCESS_DENIED) {
            if (JudgeDestination(plan, GetFileAttributesA(entry.destination.c_str())) != ENTRY_VERDICT::MOVE) return failed;
            // Files copied from read-only media keep the attribute, which would
            // stop the new file from replacing the old one.
            if (!readOnlyCleared && plan.destinationAttributes != INVALID_FILE_ATTRIBUTES &&
                (plan.destinationAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
                readOnlyCleared = true;
                if (ClearReadOnly(entry.destination, plan.destinationAttributes)) continue;
            }
        }
        if (!InUse(error)) return failed;
        const MOVE_RESULT held{MOVE_OUTCOME::HELD, error};
        if (retry == std::size(MOVE_PATIENCE::kDelays)) return held;
        const DWORD delay = MOVE_PATIENCE::kDelays[retry++];
        if (waited_ + delay > MOVE_PATIENCE::kStepBound) return held;
        Sleep(delay);
        waited_ += delay;
    }
}
