// Moving one staged file over its destination, as safely as the system allows.
#pragma once

#include <optional>

#include "platform/platform.h"
#include "update/staged_entry.h"
#include "util/text.h"

// How long an update step waits for files that other programs hold open (a
// virus scanner, an indexer, a child process that lingers): the delays before
// each retry of one move, and the most the whole step waits in all.
struct MOVE_PATIENCE {
    static constexpr DWORD kDelays[] = {100, 200, 400, 800};  // milliseconds
    static constexpr DWORD kStepBound = 10000;                // milliseconds
};

// How one move ended. Where it did not, the outcome tells whether the cause lies
// outside the update itself (another program holds the file, or the user lacks a
// right that an elevated run or a repaired install would have), which makes the
// staged file worth keeping for the next start.
enum class MOVE_OUTCOME {
    MOVED,   // the destination holds the staged file
    HELD,    // another program held the destination (or a lock on it) past the retries
    DENIED,  // refused for want of a permission, not because the file is in use
    FAILED,  // any other failure: one the update itself brings (a folder in the way, a bad path)
};

struct MOVE_RESULT {
    MOVE_OUTCOME outcome = MOVE_OUTCOME::FAILED;
    DWORD error = ERROR_SUCCESS;  // the system's error where the move failed
    // What stood at the destination when the move last asked (after a refusal
    // with "access denied"), so the caller need not ask again; else not asked.
    bool destinationAsked = false;
    DWORD destinationAttributes = INVALID_FILE_ATTRIBUTES;
};

// Moves files for one update step, keeping count of the time it has waited.
class FILE_MOVER {
public:
    // Moves the entry's staged file over its destination (replacing a file that
    // stands there), as plan (from DATA_WAYS::Judge) allows. When a move is
    // refused, what stands at the destination is judged (JudgeDestination): a
    // folder ends it, a read-only file loses the attribute and the move is tried
    // again at once (a file with other names keeps it: DENIED). Only a file in
    // use is retried, after the delays above and within the step's bound: a
    // sharing or lock violation, or "access denied" unless opening the
    // destination or the staged file for deletion is refused with "access
    // denied" too, or for a destination not there yet, adding a file to its
    // folder (the user's want of a right: DENIED at once); a probe that
    // opens or meets a sharing violation means in use. Any other failure, a path error among them, is
    // final. Across volumes the file is copied whole under a temporary name
    // beside the destination (TemporaryNameFor) and renamed over it, so the
    // destination holds its old or its new content at every instant; the
    // temporary's path is written to the copy record first (CopyRecordOf).
    MOVE_RESULT Move(const STAGED_ENTRY& entry, ENTRY_PLAN plan);
    // Renames from to to on one volume, never over what stands at to: a whole
    // update's setting aside, moving in and putting back. A file in use is
    // retried as Move retries one, within the same bound.
    MOVE_RESULT Rename(const ANSI_TEXT& from, const ANSI_TEXT& to);
    // Deletes the file at path (a folder only while empty), its read-only
    // attribute cleared first; a file in use is retried as Move retries one.
    MOVE_RESULT Remove(const ANSI_TEXT& path, bool folder);

    DWORD Waited() const { return waited_; }

private:
    // After a refusal of what is done at path with error: the outcome when it is
    // final, or nothing once the wait before the next try has passed. A file in
    // use past the retries is HELD with "in use", whatever the call said.
    std::optional<MOVE_RESULT> AfterRefusal(const ANSI_TEXT& path, DWORD error, std::size_t& retry);
    // A file in use: HELD when the retries or the step's bound are spent, or
    // nothing once the delay before the next try has passed.
    std::optional<MOVE_RESULT> WaitToRetry(DWORD error, std::size_t& retry);

    DWORD waited_ = 0;
};

// How many temporary names a copy across volumes tries, one after the other,
// when something already stands at a name: what stands there is never
// overwritten or deleted, and with every name taken the move fails.
constexpr unsigned kTemporaryNames = 8;

// The temporary name number attempt (0 to kTemporaryNames - 1) of a copy across
// volumes: beside the destination, "~upd", eight hex digits and ".tmp". The
// digits are the FNV-1a hash of the destination's file name, and from the second
// attempt on, of that name followed by the attempt's number as one byte.
ANSI_TEXT TemporaryNameFor(const ANSI_TEXT& destination, unsigned attempt = 0);

// True when name (a file name, no folder) has the form of a temporary name.
bool IsTemporaryName(const ANSI_TEXT& name);

// The copy record of a staging folder: kCopyRecordName in it, holding the full
// path of the temporary a copy across volumes is writing while it does, and
// nothing else. No target may be staged under that name.
inline constexpr const char* kCopyRecordName = "~copying";
ANSI_TEXT CopyRecordOf(const ANSI_TEXT& stagingFolder);

// What a copy record left by a run cut short leads to: the temporary it names
// is deleted when it is a plain file below dataFolder, under a temporary name,
// with no parent-folder component and no link on its way (as DATA_WAYS::Judge
// sees a target); then the record goes. A record that is a link or a folder is
// neither read nor removed. The step calls it once, before its first entry,
// whatever the entries then do.
void ClearTornCopy(const ANSI_TEXT& stagingFolder, const ANSI_TEXT& dataFolder);
