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
    // True when the destination holds the staged file.
    bool Move(const STAGED_ENTRY& entry, ENTRY_PLAN plan);

    DWORD Waited() const { return waited_; }

private:
    DWORD waited_ = 0;
};

// The temporary name a copy across volumes is written under: beside the
// destination, short, and the same for the same destination, so a copy that a
// crash cut short is overwritten when the entry is applied again.
ANSI_TEXT TemporaryNameFor(const ANSI_TEXT& destination);
