// Applying the update the application staged in its per-user storage.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "update/update_record.h"
#include "util/text.h"
#include "xml/xml.h"

// The largest manifest the step loads, in bytes; a manifest of typical entries
// holds some 60,000 of them. A larger one is treated as one that does not
// load, and make-update writes none.
inline constexpr DWORD kLargestManifest = 2 * 1024 * 1024;
// The most the manifest's bytes and document may take while it loads. A node
// for every few bytes of markup would take up to 32 times the manifest's size;
// past this budget the parse stops and the manifest does not load, so the
// launcher stays under 64 MB whatever is staged. A manifest of entries takes
// 3 to 7 times its size, and one of empty elements alone some 17 times.
inline constexpr std::size_t kManifestDocumentBudget = 40 * 1024 * 1024;

// Where an application data folder keeps its staged update.
struct STAGING {
    ANSI_TEXT localStore;  // the application data folder and "\Local Store"
    ANSI_TEXT folder;      // the staging folder, Local Store and "\update"
    ANSI_TEXT manifest;    // the staging folder and "\config.xml"
};
STAGING StagingOf(const ANSI_TEXT& applicationDataFolder);

// True when a folder stands at the staging folder's name. Without one no manifest
// can load, so the run cycle does not run the step at all: a start with nothing
// staged pays one question for the update, not the step's.
bool StagingFolderStands(const STAGING& staging);

// True when Local Store, the staging folder or the manifest is a link: through
// one the step would read, move and delete outside the per-user folder, so it
// reads nothing there, as when no manifest is staged.
bool StagingThroughALink(const STAGING& staging);

enum class MANIFEST_LOAD {
    LOADED,
    MISSING,        // nothing stands at the manifest's name
    TOO_LARGE,      // larger than kLargestManifest: not read at all
    DOES_NOT_LOAD,  // cannot be opened, or is not a document pugixml loads
};
// Loads the manifest into xml when it is a file of at most kLargestManifest
// bytes, asking its size without reading it, within kManifestDocumentBudget. Links are the caller's to refuse
// (StagingThroughALink).
MANIFEST_LOAD LoadManifest(XML& xml, const STAGING& staging);

// Why a manifest did not load (LoadManifest gave load, xml holds the parse's
// result): the bound it passes, or where the parser stopped and what it found.
ANSI_TEXT WhyTheManifestDoesNotLoad(MANIFEST_LOAD load, const STAGING& staging, const XML& xml);

// The manifest's first entry: its first "file" or "remove" element. The entries
// are that node and every node after it under the same parent (next_sibling),
// whatever its name or kind; a text node has no target. A "remove" element is a
// removal; every other node a move.
pugi::xml_node FirstManifestEntry(const XML& manifest);

// The data folder of an install folder (which ends in a backslash), with a final backslash.
ANSI_TEXT DataFolderOf(const ANSI_TEXT& installFolder);

// Applies the update manifest. One whose root asks for a whole update is
// applied whole or not at all (ApplyWholeUpdate). Any other is applied file by
// file: moves the staged files the update manifest lists into the install folder's data
// tree, then the removals it lists, and removes the staging folder, but for the files that could not be
// moved or removed for a reason outside the update itself (another program held the
// destination, or a permission was lacking): those stay staged, under a manifest
// rewritten to list only them, in their order, for the next start to apply; an
// entry of that manifest moves only while its staged file is still the one kept.
// Raises XML_ERROR "XML_FILE_LOAD_ERROR" when the manifest does not load; xml is
// reloaded with the manifest. What happened to each entry goes into record,
// which the caller writes (WriteUpdateRecord) once it knows whether a restart
// follows; a manifest that stands but does not load is recorded as such, and a
// record that has not begun (no manifest at all) is not written.
void ApplyStagedUpdate(const ANSI_TEXT& installFolder, const ANSI_TEXT& applicationDataFolder, XML& xml,
                       UPDATE_RECORD& record);
