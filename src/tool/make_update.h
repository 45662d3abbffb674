// launcher-tool make-update OLD NEW OUT: the staged update that turns release
// OLD's data folder into release NEW's, written into OUT as the launcher reads it.
#pragma once

// Gives a TOOL_EXIT code. Refuses, writing nothing to OUT, when the launcher
// would skip a target, two targets share a staged name, a name is too long for
// Windows, NEW holds a link, or OUT is not an empty folder (or missing).
int MakeUpdate(const char* oldArgument, const char* newArgument, const char* outArgument);
