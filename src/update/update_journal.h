// The journal of a whole update step, "journal" in the aside folder: every
// change the step is about to make, written and flushed before the first, so
// that the next start can finish or undo a step that was cut short. A second
// file, "committed", made new and flushed once every change is made, marks the
// step as landed. Format, one line each, "\n" after every line:
//
//   launcher-whole-step 1
//   across <0|1>                           1: the new files are copies in the aside folder
//   move <replaces:0|1> <made> <target>    made: how many folders of its way the step makes
//   remove 1 0 <target>
//   prune 0 0 <target>                     a folder removed after the commit, when empty
//
// A change's number is its line's among the change lines, from 0; what it sets
// aside is "<number / 100>\<number>.old" in the aside folder, a copy across
// volumes "<number / 100>\<number>.new". Targets as the manifest gives them,
// escaped as in the record.
#pragma once

#include <cstddef>
#include <vector>

#include "util/text.h"

enum class JOURNAL_KIND { MOVE, REMOVE, PRUNE };

struct JOURNAL_LINE {
    JOURNAL_KIND kind = JOURNAL_KIND::MOVE;
    bool replaces = false;  // something stands at the destination and is set aside first
    std::size_t made = 0;   // folders of the destination's way the step makes, deepest last
    UTF8_TEXT target;  // as the manifest gives it
    std::size_t number = 0;
};

struct JOURNAL {
    bool across = false;
    std::vector<JOURNAL_LINE> lines;
};

constexpr char kCommitMarkName[] = "committed";
ANSI_TEXT JournalPathOf(const ANSI_TEXT& asideFolder);
ANSI_TEXT CommitMarkOf(const ANSI_TEXT& asideFolder);

// Writes the journal whole (made new, flushed, renamed into place). False when it was not.
bool WriteJournal(const ANSI_TEXT& asideFolder, bool across, const std::vector<JOURNAL_LINE>& lines);
// Makes the commit mark new and flushes it. False when it was not.
bool CommitJournal(const ANSI_TEXT& asideFolder);
// The journal, when one stands and reads exactly as the launcher writes it.
bool ReadJournal(const ANSI_TEXT& asideFolder, JOURNAL& journal);
