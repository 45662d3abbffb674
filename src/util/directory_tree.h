// Making a folder with its missing parents, and removing a folder with all
// that lies below it. Only "\" separates components for either operation.
#pragma once

#include <vector>

#include "util/text.h"

// Makes the folder at path, its missing parents first, from the outermost in.
// True when a folder stands at path on return; false when a file is in the way,
// no backslash is left to climb, or a creation fails. Folders made before a
// failure stay. path may end in "\". Works without recursion, in memory linear
// in the path, whatever its depth.
bool MakeDirectoryTree(const ANSI_TEXT& path);

// Deletes the folder at path with everything below it; a missing path or a file
// is left alone. Read-only files and folders lose the attribute and go too; what
// still cannot be deleted stays, with the folders that lead to it. Works without
// recursion, whatever the tree's depth.
// A link to a folder, the named path itself included, is removed as a link and
// never followed, so nothing outside the named folder is deleted. A file with
// other names keeps its attributes (they are the other names' too): only its
// name here goes, when it can. A listed name no Windows file can have (a legacy
// code page's reading of another name) is never acted on. A name the system's
// rules would read as another (a trailing dot or blank, a device's name), and
// what lies below it, is reached by its verbatim form ("\\?\" and the full path)
// where there is one; every other name by its plain path while that is within
// the ANSI calls' limit (the prefix would push a path of 256 to 259 characters
// past it), by the verbatim form beyond it.
// Entries directly in the folder named in keep (compared as Windows compares
// names, FOLDED_NAMES) stay, whole, and so does the folder itself
// when any stands.
void RemoveDirectoryTree(const ANSI_TEXT& path, const std::vector<ANSI_TEXT>& keep = {});

// True when something below the folder at path is a link, or a folder below it
// cannot be listed: moved into place, it would lead from the install to
// somewhere else. A file with other names is no way out (a move changes no
// file, and the launcher never changes one with other names). Works without
// recursion.
bool FolderHoldsALink(const ANSI_TEXT& path);
