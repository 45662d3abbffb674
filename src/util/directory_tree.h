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
// never followed, so nothing outside the named folder is deleted.
// Entries directly in the folder named in keep (compared ignoring ASCII case, as
// Windows takes such names for one) stay, whole, and so does the folder itself
// when any stands.
void RemoveDirectoryTree(const ANSI_TEXT& path, const std::vector<ANSI_TEXT>& keep = {});
