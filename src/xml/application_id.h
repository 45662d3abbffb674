// Reading the application id out of the application descriptor.
#pragma once

#include "util/text.h"
#include "xml/xml.h"

// The descriptor's place below the install folder (which ends in a backslash).
ANSI_TEXT ApplicationDescriptorPath(const ANSI_TEXT& installFolder);

// Loads the descriptor into xml and gives the text of its first id element (may be
// empty). A descriptor that does not load raises XML_ERROR "L_XML_FILE_LOAD_ERROR".
UTF8_TEXT ReadApplicationId(XML& xml, const ANSI_TEXT& descriptorPath);

// Why an id may not name a folder of the per-user storage; NONE when it may. It
// must stay one component below the AppData root, named as it stands: Windows
// drops a trailing dot or blank (so "app." is "app", another application's),
// reads "CON" or "nul.txt" as a device, and a legacy ANSI code page may lack a
// character of the id (which is UTF-8, and named in that code page). Real ids are made of letters,
// digits, dots and hyphens; the empty id, which names the root itself, is allowed.
enum class ID_FAULT {
    NONE,
    NOT_A_NAME,             // a "\", "/" or drive colon, or a name of dots and blanks that climbs
    READ_AS_ANOTHER_NAME,   // a trailing dot or blank, a control character, a device's name, dots only
    OUTSIDE_THE_CODE_PAGE,  // no UTF-8, or a character the ANSI code page (not UTF-8) lacks
};
ID_FAULT ApplicationIdFaultOf(const UTF8_TEXT& id);

inline bool IsUsableApplicationId(const UTF8_TEXT& id) { return ApplicationIdFaultOf(id) == ID_FAULT::NONE; }
