// Whether this user may replace what stands at a destination, asked without
// changing anything: the update step asks it of a refused move, and inspect
// asks it up front, so both reach one answer.
#pragma once

#include "util/text.h"

enum class REPLACE_PROBE {
    OPENS,    // opens for deletion with full sharing: the right is there (a move refused all the same is in use)
    HELD,     // another program holds it without delete sharing (or a lock): worth waiting for
    DENIED,   // this user lacks the right: no wait changes that
    MISSING,  // nothing stands there
    OTHER,    // any other error
};

// Opens path (a file or a folder) for DELETE with full sharing, as a rename
// over it needs, and closes it again.
REPLACE_PROBE ProbeReplacement(const ANSI_TEXT& path);

// Whether this user may add a file to folder (a destination that does not stand
// yet): opens the folder for that right alone.
bool MayAddTo(const ANSI_TEXT& folder);
