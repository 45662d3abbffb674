#include "update/file_move.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

#include "update/replace_probe.h"
#include "update/target_path.h"
#include "util/ansi_path.h"
#include "util/code_page.h"
#include "util/read_only.h"
#include "util/whole_file.h"

namespace {

bool InUse(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Removes a file of the launcher's own making, keeping the error that made the move fail.
void Discard(const ANSI_TEXT& path) {
    const DWORD error = GetLastError();
    ClearReadOnly(path);
    DeleteFileA(path.c_str());
    SetLastError(error);
}

// Writes the record of a copy about to start. Made new, so that nothing standing
// at its name (a link above all) is written through.
bool WriteCopyRecord(const ANSI_TEXT& record, const ANSI_TEXT& temporary) {
    const HANDLE file =
        CreateFileA(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, temporary.data(), static_cast<DWORD>(temporary.size()), &written, nullptr) &&
                       written == temporary.size();
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!whole) {
        Discard(record);
        SetLastError(error);
    }
    return whole;
}

// The staged file's copy to its destination across volumes, through the first
// free temporary name. The staged file stays until its copy has replaced the
// destination: a crash at any point leaves it for the next run to apply again,
// and the record names the temporary that run is to remove.
bool CopyAcross(const ANSI_TEXT& source, const ANSI_TEXT& destination, const ANSI_TEXT& record, bool& recordInTheWay) {
    for (unsigned attempt = 0; attempt < kTemporaryNames; ++attempt) {
        const ANSI_TEXT temporary = TemporaryNameFor(destination, attempt);
        // Whatever stands there is not the launcher's: it is left alone.
        if (GetFileAttributesA(temporary.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        if (temporary.size() > kLongestPath) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        // No copy runs without its record. Something standing at the record's
        // name (a folder, a link: the step cleared any file there) is left alone.
        if (!WriteCopyRecord(record, temporary)) {
            recordInTheWay = GetFileAttributesA(record.c_str()) != INVALID_FILE_ATTRIBUTES;
            return false;
        }
        if (!CopyFileA(source.c_str(), temporary.c_str(), TRUE)) {
            const DWORD error = GetLastError();
            // Taken since it was asked: another program's, so another name.
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                Discard(record);
                continue;
            }
            Discard(temporary);  // what the call may have begun
            Discard(record);
            return false;
        }
        const bool replaced = MoveFileExA(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        if (!replaced) Discard(temporary);
        Discard(record);
        if (!replaced) return false;
        ClearReadOnly(source);
        DeleteFileA(source.c_str());
        return true;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool MoveOnce(const STAGED_ENTRY& entry, bool& recordInTheWay) {
    if (MoveFileExA(entry.source.c_str(), entry.destination.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    if (GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
    const ANSI_TEXT stagingFolder =
        entry.source.Mid(0, static_cast<std::int32_t>(entry.source.size() - entry.stagedName.size() - 1));
    return CopyAcross(entry.source, entry.destination, CopyRecordOf(stagingFolder), recordInTheWay);
}

// The copy record's text: the whole file when it is a plain one and no longer
// than a path can be; nothing otherwise.
bool ReadCopyRecord(const ANSI_TEXT& record, ANSI_TEXT& text) {
    return ReadWholeFile(record, FILE_FLAG_OPEN_REPARSE_POINT, kLongestPath, text);
}

}  // namespace

ANSI_TEXT TemporaryNameFor(const ANSI_TEXT& destination, unsigned attempt) {
    // The last "\\" of its own: on a double-byte code page it may be a character's second byte.
    const auto slash = static_cast<std::int32_t>(LastSeparator(destination));
    // FNV-1a of the file's name: short, and stable from run to run.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = static_cast<std::size_t>(slash + 1); i < destination.size(); ++i)
        hash = (hash ^ static_cast<unsigned char>(destination[i])) * 16777619u;
    if (attempt > 0) hash = (hash ^ (attempt & 0xffu)) * 16777619u;
    char name[24];
    std::snprintf(name, sizeof name, "~upd%08x.tmp", static_cast<unsigned>(hash));
    return destination.Mid(0, slash + 1) + name;
}

bool IsTemporaryName(const ANSI_TEXT& name) {
    if (name.size() != 16 || name.compare(0, 4, "~upd") != 0 || name.compare(12, 4, ".tmp") != 0) return false;
    for (std::size_t i = 4; i < 12; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

ANSI_TEXT CopyRecordOf(const ANSI_TEXT& stagingFolder) { return stagingFolder + "\\" + kCopyRecordName; }

void ClearTornCopy(const ANSI_TEXT& stagingFolder, const ANSI_TEXT& dataFolder) {
    const ANSI_TEXT record = CopyRecordOf(stagingFolder);
    const DWORD recordAttributes = GetFileAttributesA(record.c_str());
    if (recordAttributes == INVALID_FILE_ATTRIBUTES ||
        (recordAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return;
    ANSI_TEXT temporary;
    if (ReadCopyRecord(record, temporary) && temporary.size() > dataFolder.size() &&
        temporary.compare(0, dataFolder.size(), dataFolder) == 0) {
        // Judged as the target it would be the temporary of, so it is reached as the
        // step reaches targets. The record holds the path in the code page, a target
        // is the manifest's UTF-8: back through the one conversion, where no
        // character hides a "\\", so its separators are found bytewise there.
        UTF8_TEXT target;
        const bool characters = FromAnsiCodePage(
            temporary.Mid(static_cast<std::int32_t>(dataFolder.size()), static_cast<std::int32_t>(temporary.size())),
            target);
        for (char& c : target)
            if (c == '\\') c = '/';
        const STAGED_ENTRY entry = StagedEntryOf(stagingFolder, dataFolder, target);
        DATA_WAYS ways(dataFolder);
        const ENTRY_PLAN plan = ways.Judge(entry);
        const bool wayHolds =
            characters &&
            (plan.verdict == ENTRY_VERDICT::MOVE || plan.verdict == ENTRY_VERDICT::STAGED_FILE_MISSING) &&
            !plan.makeFolders;
        const ANSI_TEXT name = entry.destination.Mid(static_cast<std::int32_t>(entry.destinationFolder.size()),
                                                     static_cast<std::int32_t>(entry.destination.size()));
        if (wayHolds && IsTemporaryName(name)) {
            const DWORD attributes = GetFileAttributesA(entry.destination.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0) {
                ClearReadOnly(entry.destination, attributes);
                DeleteFileA(entry.destination.c_str());
            }
        }
    }
    ClearReadOnly(record, recordAttributes);
    DeleteFileA(record.c_str());
}

MOVE_RESULT FILE_MOVER::Move(const STAGED_ENTRY& entry, ENTRY_PLAN plan) {
    bool readOnlyCleared = false;
    for (std::size_t retry = 0;;) {
        bool recordInTheWay = false;
        if (MoveOnce(entry, recordInTheWay)) return MOVE_RESULT{MOVE_OUTCOME::MOVED, ERROR_SUCCESS};
        const DWORD error = GetLastError();
        // What stands at the copy record's name is not the update's: the file
        // waits for the next start, whose staging folder no longer holds it.
        if (recordInTheWay) return MOVE_RESULT{MOVE_OUTCOME::DENIED, ERROR_FILE_EXISTS};
        if (error == ERROR_ACCESS_DENIED) {
            if (JudgeDestination(plan, GetFileAttributesA(entry.destination.c_str())) != ENTRY_VERDICT::MOVE)
                return MOVE_RESULT{MOVE_OUTCOME::FAILED, error, true, plan.destinationAttributes};
            // Files copied from read-only media keep the attribute, which would
            // stop the new file from replacing the old one.
            // One with other names keeps it (ClearReadOnly): only a change of the
            // file outside would let the move replace this name, so it waits.
            if (!readOnlyCleared && plan.destinationAttributes != INVALID_FILE_ATTRIBUTES &&
                (plan.destinationAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
                readOnlyCleared = true;
                if (ClearReadOnly(entry.destination, plan.destinationAttributes)) continue;
                return MOVE_RESULT{MOVE_OUTCOME::DENIED, error};
            }
            // Both are probed for DELETE with full sharing, as a move takes both.
            // Only a probe refused with "access denied" tells a want of a right,
            // which no wait changes; one that opens, or is held without delete
            // sharing, is in use (a scanner or an indexer with full sharing, a
            // running program, a mapped file, none of which Windows replaces while
            // in use), and worth the retries.
            // A destination not there yet has nothing to deny: its folder is
            // asked for the right to add a file, as inspect asks (the step made
            // the folder, or it stood).
            const REPLACE_PROBE destination = ProbeReplacement(entry.destination);
            const REPLACE_PROBE staged = ProbeReplacement(entry.source);
            if (destination == REPLACE_PROBE::DENIED || staged == REPLACE_PROBE::DENIED ||
                (destination == REPLACE_PROBE::MISSING && !MayAddTo(entry.destinationFolder)))
                return MOVE_RESULT{MOVE_OUTCOME::DENIED, error};
        } else if (!InUse(error)) {
            return MOVE_RESULT{MOVE_OUTCOME::FAILED, error};
        }
        if (const std::optional<MOVE_RESULT> held = WaitToRetry(error, retry)) return *held;
    }
}

std::optional<MOVE_RESULT> FILE_MOVER::WaitToRetry(DWORD error, std::size_t& retry) {
    // Held: recorded as the probe found it, in use, not as the move's "access denied".
    const MOVE_RESULT held{MOVE_OUTCOME::HELD, error == ERROR_ACCESS_DENIED ? ERROR_SHARING_VIOLATION : error};
    if (retry == std::size(MOVE_PATIENCE::kDelays)) return held;
    const DWORD delay = MOVE_PATIENCE::kDelays[retry++];
    if (waited_ + delay > MOVE_PATIENCE::kStepBound) return held;
    Sleep(delay);
    waited_ += delay;
    return std::nullopt;
}
