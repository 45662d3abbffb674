// The restart marker the application leaves in its per-user storage.
#pragma once

#include "util/byte_buffer.h"
#include "util/text.h"

// Reads the marker whole into buffer and deletes it once it could be opened,
// whatever it held. True when it held exactly "1" (trailing zero bytes aside).
bool ConsumeRestartMarker(const ANSI_TEXT& path, BYTE_BUFFER& buffer);
