// The restart marker the application leaves in its per-user storage.
#pragma once

#include "util/byte_buffer.h"
#include "util/text.h"

// Where the application leaves the marker, in its Local Store.
ANSI_TEXT RestartMarkerPath(const ANSI_TEXT& localStore);

// What a marker asks for, as the launcher reads it.
enum class MARKER_VERDICT {
    NONE,        // no marker stands there
    LINK,        // the marker is a link: neither read nor deleted, no restart
    UNREADABLE,  // it stands but cannot be opened: left alone, no restart
    RESTART,     // exactly "1" (trailing zero bytes aside): a restart
    NO_RESTART,  // anything else: read and deleted, no restart
};

// A short, stable word for each verdict, for the tools' reports.
const char* MarkerVerdictName(MARKER_VERDICT verdict);

// The marker's verdict, read as ConsumeRestartMarker reads it, without deleting it.
MARKER_VERDICT RestartMarkerVerdict(const ANSI_TEXT& path, BYTE_BUFFER& buffer);

// Reads the marker and deletes it once it could be opened, whatever it held. True
// when it held exactly "1" (trailing zero bytes aside) and is gone afterwards: a
// marker that stays would ask again at every start. The file is read in pieces
// of buffer's size, so a marker of any size takes a few KB. A marker that is a
// link is neither read nor deleted.
bool ConsumeRestartMarker(const ANSI_TEXT& path, BYTE_BUFFER& buffer);
