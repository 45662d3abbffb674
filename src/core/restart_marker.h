// The restart marker the application leaves in its per-user storage.
#pragma once

#include "util/byte_buffer.h"
#include "util/text.h"

// Reads the marker and deletes it once it could be opened, whatever it held. True
// when it held exactly "1" (trailing zero bytes aside) and is gone afterwards: a
// marker that stays would ask again at every start. The file is read in pieces
// of buffer's size, so a marker of any size takes a few KB. A marker that is a
// link is neither read nor deleted.
bool ConsumeRestartMarker(const ANSI_TEXT& path, BYTE_BUFFER& buffer);
