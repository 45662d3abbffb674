// Paths as the system completes them, and the form that turns its name rules off.
#pragma once

#include "util/text.h"

// The path from the root of its drive, the current folder before a relative one,
// "." and ".." resolved, as GetFullPathNameA gives it; empty when it has none.
ANSI_TEXT FullPathOf(const ANSI_TEXT& path);

// The path in the form that turns the system's name rules off ("\\?\" and the
// full path), so a name ending in a dot or naming a device is reached as it
// stands; the path itself where the system gives no full path.
ANSI_TEXT VerbatimPathOf(const ANSI_TEXT& path);
