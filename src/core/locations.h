// Where the launcher finds things: its install folder and the per-user storage.
#pragma once

#include "util/byte_buffer.h"
#include "util/text.h"

// The executable's full path, read into buffer, which grows by 260 bytes while
// the path does not fit. False when the system keeps failing to report it.
bool ReadModulePath(BYTE_BUFFER& buffer, ANSI_TEXT& modulePath);

// The module path up to and including its last backslash; empty without one.
ANSI_TEXT InstallFolderOf(const ANSI_TEXT& modulePath);

// The value of an environment variable, read through buffer; empty when unset.
ANSI_TEXT ReadEnvironmentVariable(BYTE_BUFFER& buffer, const char* name);
