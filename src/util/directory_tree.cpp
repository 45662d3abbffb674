#include "util/directory_tree.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "names/folded_names.h"
#include "names/windows_names.h"
#include "platform/platform.h"
#include "util/ansi_path.h"
#include "util/code_page.h"
#include "util/full_path.h"
#include "util/links.h"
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

bool IsDotsEntry(const char* name, std::size_t length) {
    return (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.');
}

// Deletes one file of the tree. Its read-only attribute is cleared first, unless
// the file has other names (ClearReadOnly): then only a writable name goes.
void DeleteTreeFile(const ANSI_TEXT& path, DWORD attributes) {
    ClearReadOnly(path, attributes);
    DeleteFileA(path.c_str());
}

// Puts the short name of entry (listed in the folder whose prefix way holds up
// to length) in place of name at way's end, where it has one that leads back to
// it: wine derives short names from a hash that two names can share.
void GoByShortName(ANSI_TEXT& way, std::size_t length, const WIN32_FIND_DATAA& entry, std::string_view name) {
    const std::size_t shortLength = strnlen(entry.cAlternateFileName, sizeof entry.cAlternateFileName);
    if (shortLength == 0 || length + shortLength > kLongestShortPath) return;
    ANSI_TEXT byShortName = way.Mid(0, static_cast<std::int32_t>(length));
    byShortName.append(entry.cAlternateFileName, shortLength);
    WIN32_FIND_DATAA found;
    const HANDLE listing = FindFirstFileA(byShortName.c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return;
    FindClose(listing);
    if (std::string_view(found.cFileName, strnlen(found.cFileName, sizeof found.cFileName)) == name) way = byShortName;
}

// The open listings of a walk, one per level. Listings still open when memory
// runs out midway are closed on the way out: on Windows an open one keeps its
// folder from going.
// The form of a walk's path a call is given: the plain one while it is short
// enough for the ANSI calls with long paths off and every name on it reads as it
// stands; else the verbatim form ("\\\\?\\", 4 more), which turns the system's
// name rules off. A name with a final dot or blank, or a device's, needs it.
class REACH {
public:
    explicit REACH(const ANSI_TEXT& root) : rootLength_(root.size()), verbatimRoot_(VerbatimPathOf(root)) {}
    const ANSI_TEXT& Of(const ANSI_TEXT& way, bool verbatim) {
        if (!verbatim && way.size() <= kLongestShortPath) return way;
        formed_.assign(verbatimRoot_);
        formed_.append(way, rootLength_, ANSI_TEXT::npos);
        return formed_;
    }
    static bool NeedsVerbatim(std::string_view name) {
        const NAME_FAULT fault = NameFaultOf(name);
        return fault == NAME_FAULT::TRAILING_DOT_OR_BLANK || fault == NAME_FAULT::RESERVED_DEVICE ||
               fault == NAME_FAULT::ONLY_DOTS;
    }

private:
    std::size_t rootLength_;
    ANSI_TEXT verbatimRoot_;
    ANSI_TEXT formed_;
};

struct LEVEL {
    HANDLE listing;
    std::size_t length;  // of the folder's prefix in the walk's path, its final "\\" included
    bool verbatim;       // a name on the folder's path needs the verbatim form
};
struct LEVELS : std::vector<LEVEL> {
    ~LEVELS() {
        for (const LEVEL& level : *this) FindClose(level.listing);
    }
    // Starts listing the folder whose prefix way holds (in the form reach gives
    // it, where there is one), its first entry into entry; false when it cannot.
    // Room comes first, so that a listing once started is always held.
    bool Enter(ANSI_TEXT& way, WIN32_FIND_DATAA& entry, REACH* reach = nullptr, bool verbatim = false) {
        const std::size_t length = way.size();
        way += "*.*";
        if (size() == capacity()) reserve(size() * 2 + 4);
        const HANDLE listing = FindFirstFileA((reach != nullptr ? reach->Of(way, verbatim) : way).c_str(), &entry);
        way.resize(length);
        if (listing == INVALID_HANDLE_VALUE) return false;
        push_back(LEVEL{listing, length, verbatim});
        return true;
    }
};

}  // namespace

// Climbs and descends in one copy of the path, cutting it at a backslash in
// place, so a path of any depth takes no stack and memory linear in its length.
bool MakeDirectoryTree(const ANSI_TEXT& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;

    std::string way(path);
    char* const text = &way[0];
    // Cut at characters only: on a double-byte code page "\\" may be the second
    // byte of one. The searches read the path as given, not the copy the cuts
    // leave zero bytes in.
    const LEAD_BYTES& lead = AnsiLeadBytes();
    const std::string_view whole(path);
    // Up: the nearest folder above that stands or can be made. A path ending in
    // "\" climbs to itself without it first.
    std::size_t cut = way.size();
    for (;;) {
        const std::size_t slash = LastSeparator(whole, cut, lead);
        if (slash == std::string_view::npos) return false;
        cut = slash;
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
        const std::size_t next = NextSeparator(whole, cut + 1, lead);
        if (next == std::string_view::npos) break;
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
    const DWORD attributes = LinkAttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveLink(path, attributes);
        return;
    }
    // Every name below is taken exactly as the listing gives it, through the
    // plain path where that reaches it (REACH).
    // The full path: "." and ".." of the named path resolved, as the system would.
    ANSI_TEXT way = FullPathOf(path);
    if (way.empty()) way = path;
    way = WithoutFinalSeparators(way);
    REACH reach(way);
    const ANSI_TEXT root = way;
    // A read-only file cannot be deleted, nor a read-only folder removed: what the
    // removal deletes loses the attribute first.
    ClearReadOnly(reach.Of(root, false), attributes);
    FOLDED_NAMES kept;
    for (const ANSI_TEXT& name : keep) kept.Add(name);

    LEVELS levels;
    way += "\\";
    WIN32_FIND_DATAA entry;
    bool more = levels.Enter(way, entry, &reach);
    while (!levels.empty()) {
        const LEVEL level = levels.back();
        if (!more) {
            FindClose(level.listing);
            levels.pop_back();
            if (levels.empty()) break;
            way.resize(level.length - 1);  // the finished folder, without its "\"
            RemoveDirectoryA(reach.Of(way, level.verbatim).c_str());
            way.resize(levels.back().length);
            more = FindNextFileA(levels.back().listing, &entry) != 0;
            continue;
        }
        const std::size_t nameLength = strnlen(entry.cFileName, sizeof entry.cFileName);
        const std::string_view name(entry.cFileName, nameLength);
        const bool keeps = levels.size() == 1 && !kept.Empty() && kept.Holds(name);
        if (!IsDotsEntry(entry.cFileName, nameLength) && !IsImpossibleListedName(name, AnsiLeadBytes()) && !keeps) {
            way.resize(level.length);
            // A name that would take the path past what the ANSI calls reach, in
            // either form, goes by its short name where the volume keeps one.
            way.append(entry.cFileName, nameLength);
            if (way.size() > kLongestShortPath) GoByShortName(way, level.length, entry, name);
            const bool verbatim = level.verbatim || REACH::NeedsVerbatim(name);
            if (IsALinkEntry(entry)) {
                RemoveLink(reach.Of(way, verbatim), entry.dwFileAttributes);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                ClearReadOnly(reach.Of(way, verbatim), entry.dwFileAttributes);
                way += "\\";
                if (levels.Enter(way, entry, &reach, verbatim)) {
                    more = true;
                    continue;
                }
                way.resize(way.size() - 1);
                RemoveDirectoryA(reach.Of(way, verbatim).c_str());
            } else {
                DeleteTreeFile(reach.Of(way, verbatim), entry.dwFileAttributes);
            }
            way.resize(level.length);
        }
        more = FindNextFileA(level.listing, &entry) != 0;
    }
    RemoveDirectoryA(reach.Of(root, false).c_str());
}

bool FolderHoldsALink(const ANSI_TEXT& path) {
    LEVELS levels;
    ANSI_TEXT way = WithFinalSeparator(path);
    WIN32_FIND_DATAA entry;
    // Every folder lists at least "." and "..": one that cannot be listed is unknown.
    if (!levels.Enter(way, entry)) return true;
    bool more = true;
    while (!levels.empty()) {
        if (!more) {
            FindClose(levels.back().listing);
            levels.pop_back();
            if (levels.empty()) break;
            way.resize(levels.back().length);
            more = FindNextFileA(levels.back().listing, &entry) != 0;
            continue;
        }
        const std::size_t nameLength = strnlen(entry.cFileName, sizeof entry.cFileName);
        if (!IsDotsEntry(entry.cFileName, nameLength)) {
            if (IsALinkEntry(entry) || IsImpossibleListedName(std::string_view(entry.cFileName, nameLength), AnsiLeadBytes()))
                return true;
            way.resize(levels.back().length);
            way.append(entry.cFileName, nameLength);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                way += "\\";
                if (!levels.Enter(way, entry)) return true;
                more = true;
                continue;
            }
        }
        more = FindNextFileA(levels.back().listing, &entry) != 0;
    }
    return false;
}
