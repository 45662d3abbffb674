#include "util/directory_tree.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "util/read_only.h"

namespace {

bool HasFolderAt(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A junction or symbolic link: its own entry is removed, its target is not
// ours to touch.
void RemoveLink(const ANSI_TEXT& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA(path.c_str());
    else DeleteFileA(path.c_str());
}

std::string LowerAscii(const char* name, std::size_t length) {
    std::string lower(name, length);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

// Climbs and descends in one copy of the path, cutting it at a backslash in
// place, so a path of any depth takes no stack and memory linear in its length.
bool MakeDirectoryTree(const ANSI_TEXT& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;

    std::string way(path);
    char* const text = &way[0];
    // Up: the nearest folder above that stands or can be made. A path ending in
    // "\" climbs to itself without it first.
    std::size_t cut = way.size();
    for (;;) {
        const char* slash = nullptr;
        for (std::size_t i = cut; i-- > 0;)
            if (text[i] == '\\') {
                slash = text + i;
                break;
            }
        if (slash == nullptr) return false;
        cut = static_cast<std::size_t>(slash - text);
        text[cut] = '\0';
        const DWORD above = GetFileAttributesA(text);
        if (above != INVALID_FILE_ATTRIBUTES) {
            if ((above & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
            break;
        }
        if (CreateDirectoryA(text, nullptr)) break;
        text[cut] = '\\';
    }
    // Down: each missing folder below it, from the outermost in.
    for (;;) {
        text[cut] = '\\';
        std::size_t next = cut + 1;
        while (next < way.size() && text[next] != '\\') ++next;
        if (next >= way.size()) break;
        text[next] = '\0';
        CreateDirectoryA(text, nullptr);
        if (!HasFolderAt(text)) return false;
        cut = next;
    }
    CreateDirectoryA(path.c_str(), nullptr);
    return HasFolderAt(path.c_str());
}

// Depth first without recursion: one open listing per level, all on one path
// text that grows and shrinks in place, so a tree of any depth takes no stack
// and memory linear in its deepest path.
void RemoveDirectoryTree(const ANSI_TEXT& path, const std::vector<ANSI_TEXT>& keep) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveLink(path, attributes);
        return;
    }
    // A read-only file cannot be deleted, nor a read-only folder removed: what the
    // removal deletes loses the attribute first.
    ClearReadOnly(path, attributes);
    std::unordered_set<std::string> kept;
    for (const ANSI_TEXT& name : keep) kept.insert(LowerAscii(name.data(), name.size()));

    struct LEVEL {
        HANDLE listing;
        std::size_t length;  // of the folder's prefix in way, its final "\" included
    };
    // Listings still open when memory runs out midway are closed on the way out:
    // on Windows an open one keeps its folder from going.
    struct LEVELS : std::vector<LEVEL> {
        ~LEVELS() {
            for (const LEVEL& level : *this) FindClose(level.listing);
        }
    } levels;
    ANSI_TEXT way = !path.empty() && path.back() == '\\' ? path : path + "\\";
    WIN32_FIND_DATAA entry;
    // Starts listing the folder whose prefix way holds; false when it cannot.
    auto enter = [&]() {
        const std::size_t length = way.size();
        way += "*.*";
        // Room first, so that a listing once started is always held.
        if (levels.size() == levels.capacity()) levels.reserve(levels.size() * 2 + 4);
        const HANDLE listing = FindFirstFileA(way.c_str(), &entry);
        way.resize(length);
        if (listing == INVALID_HANDLE_VALUE) return false;
        levels.push_back(LEVEL{listing, length});
        return true;
    };
    bool more = enter();
    while (!levels.empty()) {
        const LEVEL level = levels.back();
        if (!more) {
            FindClose(level.listing);
            levels.pop_back();
            if (levels.empty()) break;
            way.resize(level.length - 1);  // the finished folder, without its "\"
            RemoveDirectoryA(way.c_str());
            way.resize(levels.back().length);
            more = FindNextFileA(levels.back().listing, &entry) != 0;
            continue;
        }
        const std::size_t nameLength = strnlen(entry.cFileName, sizeof entry.cFileName);
        const bool dots = (nameLength == 1 && entry.cFileName[0] == '.') ||
                          (nameLength == 2 && entry.cFileName[0] == '.' && entry.cFileName[1] == '.');
        const bool keeps = levels.size() == 1 && !kept.empty() && kept.count(LowerAscii(entry.cFileName, nameLength)) != 0;
        if (!dots && !keeps) {
            way.resize(level.length);
            way.append(entry.cFileName, nameLength);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                RemoveLink(way, entry.dwFileAttributes);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                ClearReadOnly(way, entry.dwFileAttributes);
                way += "\\";
                if (enter()) {
                    more = true;
                    continue;
                }
                way.pop_back();
                RemoveDirectoryA(way.c_str());
            } else {
                ClearReadOnly(way, entry.dwFileAttributes);
                DeleteFileA(way.c_str());
            }
            way.resize(level.length);
        }
        more = FindNextFileA(level.listing, &entry) != 0;
    }
    RemoveDirectoryA(path.c_str());
}
