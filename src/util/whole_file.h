// Reading a small file of the launcher's own whole, with a bound on its size.
#pragma once

#include <string>

#include "platform/platform.h"
#include "util/text.h"

// The whole content of the file at path, opened for reading with flags (say
// FILE_FLAG_OPEN_REPARSE_POINT): false when it cannot be opened, is longer
// than bound bytes, or does not read whole.
bool ReadWholeFile(const ANSI_TEXT& path, DWORD flags, DWORD bound, std::string& text);
