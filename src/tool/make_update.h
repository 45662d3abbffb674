// launcher-tool make-update OLD NEW OUT: the staged update that turns release
// OLD's data folder into release NEW's, written into OUT as the launcher reads it.
#pragma once

// Gives a TOOL_EXIT code. Refuses, writing nothing to OUT, when the launcher
// would skip a target, two targets share a staged name as Windows reads names,
// a name is one no Windows file can have or too long for one, NEW holds a link,
// NEW cannot start (no host, no descriptor), OLD or NEW is an install folder,
// or OUT is not an empty folder (or missing) outside both. Warns of a version
// that does not rise, of files OLD has and NEW lacks, and of staged paths too
// long for a machine without long paths.
int MakeUpdate(const char* oldArgument, const char* newArgument, const char* outArgument);
