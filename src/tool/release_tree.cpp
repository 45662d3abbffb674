/*
 * Walks a release folder with the ANSI find calls and sorts what it meets into lists by attribute,
 * then compares files of two releases byte by byte. The walk keeps a stack of relative UTF-8
 * paths, turns each back into a code page pattern to list it, and pushes the subfolders it finds.
 * The lists are sorted once the stack is empty, so the result does not hang on the order the
 * system lists in.
 */
#include "tool/release_tree.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "tool/system_checks.h"
#include "util/code_page.h"
#include "util/listing.h"

namespace {

// Closes a handle on every way out.
struct CLOSED_AT_END {
    HANDLE handle;
    ~CLOSED_AT_END() {
        // A failed open leaves INVALID_HANDLE_VALUE here, which must not be closed.
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

HANDLE OpenForReading(const ANSI_TEXT& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

}  // namespace

// A top folder that is missing, is a plain file or is itself a link gives listed false and empty
// lists.
RELEASE_TREE ReadReleaseTree(const ANSI_TEXT& folder) {
    RELEASE_TREE tree;
    const DWORD top = GetFileAttributesA(folder.c_str());
    tree.listed = top != INVALID_FILE_ATTRIBUTES && (top & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                  (top & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    if (!tree.listed) return tree;
    // Folders still to list, relative to folder, each ending in "/" (the top: empty).
    // Relative paths are UTF-8, as targets are: a listing's names are converted
    // from the ANSI code page, and a pattern back to it.
    std::vector<UTF8_TEXT> pending{UTF8_TEXT()};
    while (!pending.empty()) {
        const UTF8_TEXT relative = pending.back();
        pending.pop_back();
        ANSI_TEXT local;
        if (!ToAnsiCodePage(relative, local)) local.assign(relative.data(), relative.size());
        // With relative "a/b/" the pattern is folder\a\b\*, and for the top it is folder\*.
        const ANSI_TEXT pattern = folder + "\\" + local.ReplaceAll("/", "\\") + "*";
        WIN32_FIND_DATAA found;
        // Dropping the last two characters, "\*", leaves the folder itself.
        for (const UTF8_TEXT& name : NamesNoListingGives(pattern.Mid(0, static_cast<std::int32_t>(pattern.size()) - 2)))
            tree.unlistable.push_back(relative + name);
        HANDLE handle = FindFirstFileA(pattern.c_str(), &found);
        if (handle == INVALID_HANDLE_VALUE) {
            // Every folder holds "." and "..", so a listing that fails is a fault.
            if (!relative.empty()) tree.unreadable.push_back(UTF8_TEXT(relative.substr(0, relative.size() - 1)));
            continue;
        }
        LISTING listing{handle};
        do {
            if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
            UTF8_TEXT name;
            // Bytes that are no character stay as they are, and are refused as no UTF-8.
            FromAnsiCodePage(found.cFileName, name);
            const UTF8_TEXT path = relative + name;
            // INVALID_FILE_ATTRIBUTES has all bits set, so it must be tested before the single
            // bits. A link to a folder carries the directory bit too, so the link test comes
            // before that one, or the walk would follow it.
            if (found.dwFileAttributes == INVALID_FILE_ATTRIBUTES) tree.unreadable.push_back(path);
            else if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) tree.links.push_back(path);
            else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                tree.folders.push_back(path);
                pending.push_back(path + "/");
            }
            else tree.files.push_back(path);
        } while (FindNextFileA(handle, &found));
    }
    std::sort(tree.files.begin(), tree.files.end());
    std::sort(tree.folders.begin(), tree.folders.end());
    std::sort(tree.links.begin(), tree.links.end());
    std::sort(tree.unreadable.begin(), tree.unreadable.end());
    std::sort(tree.unlistable.begin(), tree.unlistable.end());
    return tree;
}

bool SameContent(const ANSI_TEXT& one, const ANSI_TEXT& other) {
    CLOSED_AT_END a{OpenForReading(one)}, b{OpenForReading(other)};
    if (a.handle == INVALID_HANDLE_VALUE || b.handle == INVALID_HANDLE_VALUE) return false;
    DWORD highA = 0, highB = 0;
    // Files of different size are told apart here without reading them.
    const DWORD lowA = GetFileSize(a.handle, &highA), lowB = GetFileSize(b.handle, &highB);
    if (lowA != lowB || highA != highB) return false;
    // Static, to keep 128 KB off the stack. Calls share these buffers, so two must not run at
    // once.
    static char pieceA[65536], pieceB[65536];
    for (;;) {
        DWORD readA = 0, readB = 0;
        if (!ReadFile(a.handle, pieceA, sizeof pieceA, &readA, nullptr) ||
            !ReadFile(b.handle, pieceB, sizeof pieceB, &readB, nullptr))
            return false;
        if (readA != readB || std::memcmp(pieceA, pieceB, readA) != 0) return false;
        // Both files ended together. Two empty files get here on the first pass, a pair of 100000
        // bytes on the third (65536, 34464, 0).
        if (readA == 0) return true;
    }
}
