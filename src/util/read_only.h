// The read-only attribute, which stops a file being replaced or deleted and a
// folder being removed: the launcher clears it where it replaces or deletes.
#pragma once

#include "platform/platform.h"
#include "util/text.h"

// Clears the attribute when attributes (of path, as just asked) carry it.
// Attributes belong to the file, not to the name: a file with other names
// (HasOtherNames, one whose names cannot be counted among them) keeps it, since
// clearing it would change the file under its names outside as well. False
// only when it was set and was not cleared.
bool ClearReadOnly(const ANSI_TEXT& path, DWORD attributes);
// The same, asking for path's attributes first.
bool ClearReadOnly(const ANSI_TEXT& path);
