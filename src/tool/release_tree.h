// A release's data folder as make-update reads it: its files and its links.
#pragma once

#include <vector>

#include "util/text.h"

struct RELEASE_TREE {
    bool listed = false;           // false when the folder could not be listed
    // Relative paths are the manifest's text (UTF-8), as targets are.
    std::vector<UTF8_TEXT> files;    // relative paths, "/" between components, sorted bytewise
    std::vector<UTF8_TEXT> folders;  // the folders below it, in the same form, sorted bytewise
    std::vector<UTF8_TEXT> links;  // entries that are links, never followed
    // Entries the system listed but cannot tell about, and folders it cannot
    // list: as a rule, paths deeper than it can address.
    std::vector<UTF8_TEXT> unreadable;
    // Names the launcher's listings leave out (natively: holding a backslash).
    std::vector<UTF8_TEXT> unlistable;
};

// Every file below folder (no trailing backslash), walked without recursion.
RELEASE_TREE ReadReleaseTree(const ANSI_TEXT& folder);

// True when both files can be read and hold the same bytes.
bool SameContent(const ANSI_TEXT& one, const ANSI_TEXT& other);
