// What launcher-tool says: sentences for the launcher's verdicts, paths in the
// user's own form, and its exit codes.
#pragma once

#include "update/staged_entry.h"
#include "util/text.h"

enum TOOL_EXIT : int {
    TOOL_DONE = 0,     // the command did its work
    TOOL_REFUSED = 1,  // it refused, or failed, and wrote nothing
    TOOL_USAGE = 2,    // the command line names no command it knows
};

// The whole verdict the update step would reach for entry now: DATA_WAYS::Judge,
// then, where the destination's folders stand, JudgeDestination on what stands
// there, asked up front (the step asks only once a move has failed).
ENTRY_PLAN JudgeUpFront(DATA_WAYS& ways, const STAGED_ENTRY& entry);

// Why the launcher does what the verdict says, in a few words.
const char* VerdictReason(ENTRY_VERDICT verdict);

// A launcher path as the user writes it on this system.
ANSI_TEXT UserPath(const ANSI_TEXT& path);

// A folder the user named, in the launcher's form without a final backslash;
// empty when it has no such form.
ANSI_TEXT FolderArgument(const char* argument);

// Writes a line to standard error, prefixed with "launcher-tool: ".
void Complain(const ANSI_TEXT& line);
