// Applying the update the application staged in its per-user storage.
#pragma once

#include "util/text.h"
#include "xml/xml.h"

// Moves the staged files the update manifest lists into the install folder's data
// tree and removes the staging folder. Raises XML_ERROR "XML_FILE_LOAD_ERROR" when
// the manifest does not load. xml is reloaded with the manifest.
void ApplyStagedUpdate(const ANSI_TEXT& installFolder, const ANSI_TEXT& applicationDataFolder, XML& xml);
