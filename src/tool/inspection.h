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

// Whether the launcher can start the runtime host. A host it cannot start is no
// failure to it: it goes on without a word and exits 0.
enum class HOST_VERDICT {
    STARTS,             // a file, started by its path
    STARTS_BY_SHORT_NAME,  // its path is too long to start, but its short form is not
    MISSING,            // nothing there: nothing is started
    A_FOLDER,           // a folder there: nothing is started
    TOO_LONG,           // the path is longer than a process can be started by, and has no short form that fits
    NOT_EXECUTABLE,     // natively: a file without execute permission
};
const char* HostVerdictName(HOST_VERDICT verdict);

struct INSPECTED_HOST {
    HOST_VERDICT verdict = HOST_VERDICT::MISSING;
    ANSI_TEXT path;       // launcher form: the install folder and "data\data.run"
    ANSI_TEXT shortPath;  // the short form, where one was found shorter
};

struct INSPECTED_ENTRY {
    bool removal = false;  // a "remove" entry: its verdict MOVE means the launcher removes it
    UTF8_TEXT target;
    ENTRY_VERDICT verdict = ENTRY_VERDICT::MOVE;
    ANSI_TEXT destination;     // launcher form
    bool makesFolders = false; // the launcher makes the destination's folders, whatever the verdict
    bool readOnly = false;     // the launcher clears the attribute and replaces it
    bool inUse = false;        // another program holds it open without sharing
    bool notWritable = false;  // this user may not replace it (or write the folder it goes into)
    std::size_t pathLength = 0;  // the longer of the staged file's and the destination's paths
};

struct INSPECTION {
    ANSI_TEXT installFolder;    // launcher form, final backslash
    bool descriptorLoads = false;
    ANSI_TEXT descriptorWhy;    // when it does not load: where the parser stops and what it found
    UTF8_TEXT applicationId;
    USER_STORAGE storage;
    bool localStoreIsALink = false;
    INSPECTED_HOST host;
    std::vector<ANSI_TEXT> fonts;  // launcher form
    // The fonts folder could not be listed and its pattern is longer than the
    // system's listing takes without long paths: no font is registered.
    bool fontsFolderTooLong = false;
    std::size_t fontsPatternLength = 0;
    MARKER_VERDICT marker = MARKER_VERDICT::NONE;
    INSPECTED_RECORD lastUpdate;  // read where the marker is
    MANIFEST_VERDICT manifest = MANIFEST_VERDICT::NO_USER_STORAGE;
    ANSI_TEXT manifestWhy;  // of one that does not load: the parser's word and where it stopped, or the bound
    bool whole = false;  // the manifest asks for a whole update: applied whole or not at all
    // Of a whole update: the first entry that holds it back (judged unfit, in
    // use or not writable), whose index in entries this is; -1 when none does.
    int heldBackBy = -1;
    std::vector<INSPECTED_ENTRY> entries;
    bool secondLaunch = false;
};

// installFolder ends in a backslash; appData is the AppData value the launcher would read.
INSPECTION Inspect(const ANSI_TEXT& installFolder, const ANSI_TEXT& appData);
