// Which manifest targets the update step may follow. A target is input from
// outside that decides where files are taken from and put.
#pragma once

#include "names/windows_names.h"
#include "platform/platform.h"
#include "util/links.h"
#include "util/text.h"

// The attributes of folder (ending in "\") + relative, asking about each entry on
// the way on its own, the last one included, so a link in the middle is not
// looked through: INVALID_FILE_ATTRIBUTES when an entry is missing, and with
// FILE_ATTRIBUTE_REPARSE_POINT set when an entry is a link.
DWORD AttributesOnTheWay(const ANSI_TEXT& folder, const ANSI_TEXT& relative);

// True when an entry on the way from folder along relative, the last one
// included, is a link. A move through one would take or put a file outside folder.
bool PassesThroughALink(const ANSI_TEXT& folder, const ANSI_TEXT& relative);
