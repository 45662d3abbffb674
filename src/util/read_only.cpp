/*
 * Clears the read-only attribute by writing back the remaining ones; a missing or already writable
 * entry counts as success without a write.
 */
#include "util/read_only.h"

bool ClearReadOnly(const ANSI_TEXT& path, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
    return SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

bool ClearReadOnly(const ANSI_TEXT& path) { return ClearReadOnly(path, GetFileAttributesA(path.c_str())); }
