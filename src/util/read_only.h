// The read-only attribute, which stops a file being replaced or deleted and a
// folder being removed: the launcher clears it where it replaces or deletes.
#pragma once

#include "platform/platform.h"
#include "util/text.h"

// Clears the attribute when attributes (of path, as just asked) carry it.
// False only when it was set and could not be cleared.
bool ClearReadOnly(const ANSI_TEXT& path, DWORD attributes);
// The same, asking for path's attributes first.
bool ClearReadOnly(const ANSI_TEXT& path);
