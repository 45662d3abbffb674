#include "util/read_only.h"

#include "util/links.h"

bool ClearReadOnly(const ANSI_TEXT& path, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
    // Folders have one name; a file's count is asked only here, where it matters.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && HasOtherNames(path)) return false;
    return SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

bool ClearReadOnly(const ANSI_TEXT& path) { return ClearReadOnly(path, GetFileAttributesA(path.c_str())); }
