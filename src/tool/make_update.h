// launcher-tool make-update OLD NEW OUT: the staged update that turns release
// OLD's data folder into release NEW's, written into OUT as the launcher reads it.
#pragma once

struct MAKE_UPDATE_OPTIONS {
    const char* oldFolder = nullptr;
    const char* newFolder = nullptr;
    const char* outFolder = nullptr;
    bool perFile = false;      // --per-file: a manifest applied file by file, not whole or not at all
    bool keepRemoved = false;  // --keep-removed: no remove entries; a warning for each file OLD has and NEW lacks
    bool quiet = false;        // --quiet: no line per staged file or removal, only the summary
    bool json = false;         // --json: one JSON document on standard output in place of the lines
};

// Gives a TOOL_EXIT code. Refuses, writing nothing to OUT, when the launcher
// would skip a target, two targets share a staged name as Windows reads names,
// a name is one no Windows file can have or too long for one (or for the file
// system OUT is on), NEW holds a link, NEW cannot start (no host, no descriptor),
// OLD or NEW is an install folder, or OUT is not an empty folder (or missing)
// outside both. Lists a removal for each file and folder OLD has and NEW lacks
// that the launcher would remove. Warns of a version that does not rise, of
// removals it cannot write, and of staged paths too long for a machine without
// long paths.
int MakeUpdate(const MAKE_UPDATE_OPTIONS& options);
