// launcher-tool inspect: what the launcher would do at its next start, found
// with the launcher's own rules and without changing anything on disk.
#pragma once

#include <vector>

#include "core/locations.h"
#include "core/restart_marker.h"
#include "tool/inspection_record.h"
#include "update/staged_entry.h"
#include "util/text.h"

// What the update step would find in the staging folder.
enum class MANIFEST_VERDICT {
    NO_USER_STORAGE,       // no per-user storage, or a Local Store that is a link: nothing read
    THROUGH_A_LINK,        // the staging folder or the manifest is a link: nothing read
    NONE,                  // no manifest: nothing moved, the staging folder stays
    DOES_NOT_LOAD,         // a manifest that does not load: the same
    LOADS,                 // the entries are applied in order
};
const char* ManifestVerdictName(MANIFEST_VERDICT verdict);

struct INSPECTED_ENTRY {
    ANSI_TEXT target;
    ENTRY_VERDICT verdict = ENTRY_VERDICT::MOVE;
    ANSI_TEXT destination;     // launcher form
    bool makesFolders = false;
    bool readOnly = false;     // the launcher clears the attribute and replaces it
    bool inUse = false;        // another program holds it open without sharing
};

struct INSPECTION {
    ANSI_TEXT installFolder;    // launcher form, final backslash
    bool descriptorLoads = false;
    ANSI_TEXT applicationId;
    USER_STORAGE storage;
    bool localStoreIsALink = false;
    std::vector<ANSI_TEXT> fonts;  // launcher form
    MARKER_VERDICT marker = MARKER_VERDICT::NONE;
    INSPECTED_RECORD lastUpdate;  // read where the marker is
    MANIFEST_VERDICT manifest = MANIFEST_VERDICT::NO_USER_STORAGE;
    std::vector<INSPECTED_ENTRY> entries;
    bool secondLaunch = false;
};

// installFolder ends in a backslash; appData is the AppData value the launcher would read.
INSPECTION Inspect(const ANSI_TEXT& installFolder, const ANSI_TEXT& appData);
