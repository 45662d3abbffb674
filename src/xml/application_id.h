// Reading the application id out of the application descriptor.
#pragma once

#include "util/text.h"
#include "xml/xml.h"

// The descriptor's place below the install folder (which ends in a backslash).
ANSI_TEXT ApplicationDescriptorPath(const ANSI_TEXT& installFolder);

// Loads the descriptor into xml and gives the text of its first id element (may be
// empty). A descriptor that does not load raises XML_ERROR "L_XML_FILE_LOAD_ERROR".
ANSI_TEXT ReadApplicationId(XML& xml, const ANSI_TEXT& descriptorPath);

// Whether id may name a folder in the per-user storage: it must stay one
// component below the AppData root, so it holds no "\" or "/" separator, no
// drive colon and is not a name Windows reads as a parent folder. Real ids are
// made of letters, digits, dots and hyphens; the empty id, which names the root
// itself, is allowed.
bool IsUsableApplicationId(const ANSI_TEXT& id);
