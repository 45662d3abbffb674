#include "util/directory_tree.h"

#include <cstring>

#include "platform/platform.h"

namespace {

bool HasFolderAt(const ANSI_TEXT& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A junction or symbolic link: its own entry is removed, its target is not
// ours to touch.
void RemoveLink(const ANSI_TEXT& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA(path.c_str());
    else DeleteFileA(path.c_str());
}

}  // namespace

bool MakeDirectoryTree(const ANSI_TEXT& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    // A path ending in "\" climbs to itself without it first.
    const std::int32_t last = path.FindLast("\\");
    if (last < 0) return false;
    if (!MakeDirectoryTree(path.Mid(0, last))) return false;
    CreateDirectoryA(path.c_str(), nullptr);
    return HasFolderAt(path);
}

void RemoveDirectoryTree(const ANSI_TEXT& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveLink(path, attributes);
        return;
    }
    const ANSI_TEXT prefix = !path.empty() && path.back() == '\\' ? path : path + "\\";
    WIN32_FIND_DATAA entry;
    const HANDLE listing = FindFirstFileA((prefix + "*.*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            const ANSI_TEXT name(entry.cFileName, strnlen(entry.cFileName, sizeof entry.cFileName));
            if (name == "." || name == "..") continue;
            const ANSI_TEXT child = prefix + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) RemoveLink(child, entry.dwFileAttributes);
            else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryTree(child);
            else DeleteFileA(child.c_str());
        } while (FindNextFileA(listing, &entry));
        FindClose(listing);
    }
    RemoveDirectoryA(path.c_str());
}
