// Moving one staged file over its destination, as safely as the system allows.
#pragma once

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
};

// Moves files for one update step, keeping count of the time it has waited.
class FILE_MOVER {
public:
    // Moves the entry's staged file over its destination (replacing a file that
    // stands there), as plan (from DATA_WAYS::Judge) allows. When a move is
    // refused, what stands at the destination is judged (JudgeDestination): a
    // folder ends it, a read-only file loses the attribute and the move is tried
    // again at once, and a file in use is retried after the delays above, within
    // the step's bound; any other failure is final. Across volumes the file is
    // copied whole under a temporary name beside the destination and renamed over
    // it, so the destination holds its old or its new content at every instant.
    MOVE_RESULT Move(const STAGED_ENTRY& entry, ENTRY_PLAN plan);

    DWORD Waited() const { return waited_; }

private:
    DWORD waited_ = 0;
};

// The temporary name a copy across volumes is written under: beside the
// destination, short, and the same for the same destination, so a copy that a
// crash cut short is overwritten when the entry is applied again.
ANSI_TEXT TemporaryNameFor(const ANSI_TEXT& destination);
