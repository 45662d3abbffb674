// Applying the update the application staged in its per-user storage.
#pragma once

#include "util/text.h"
#include "xml/xml.h"

// Where an application data folder keeps its staged update.
struct STAGING {
    ANSI_TEXT localStore;  // the application data folder and "\Local Store"
    ANSI_TEXT folder;      // the staging folder, Local Store and "\update"
    ANSI_TEXT manifest;    // the staging folder and "\config.xml"
};
STAGING StagingOf(const ANSI_TEXT& applicationDataFolder);

// True when Local Store, the staging folder or the manifest is a link: through
// one the step would read, move and delete outside the per-user folder, so it
// reads nothing there, as when no manifest is staged.
bool StagingThroughALink(const STAGING& staging);

// The manifest's first entry: its first "file" element. The entries are that
// node and every node after it under the same parent (next_sibling), whatever
// its name or kind; a text node has no target.
pugi::xml_node FirstManifestEntry(const XML& manifest);

// The data folder of an install folder (which ends in a backslash), with a final backslash.
ANSI_TEXT DataFolderOf(const ANSI_TEXT& installFolder);

// Moves the staged files the update manifest lists into the install folder's data
// tree and removes the staging folder. Raises XML_ERROR "XML_FILE_LOAD_ERROR" when
// the manifest does not load. xml is reloaded with the manifest.
void ApplyStagedUpdate(const ANSI_TEXT& installFolder, const ANSI_TEXT& applicationDataFolder, XML& xml);
