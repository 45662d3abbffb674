/*
 * Reads a folder once into a sorted table, then answers attribute questions from it by binary
 * search. The names lie end to end in one string, and each entry holds an offset and length into
 * it. An answer given is struck out in place and counted off; whatever the table cannot settle
 * goes to AttributesOnTheWay, whose result can also shut the table for good.
 */
#include "update/staged_listing.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "names/windows_names.h"
#include "update/target_path.h"
#include "util/listing.h"

namespace {

// A name the listing answers for: one that a look-up of its path reaches as
// listed. Windows trims or reads otherwise the names NameFaultOf faults; the
// listing's "?" and U+FFFD stand for what it could not give (a name that is
// no UTF-16), and a reparse point is judged by the look-up alone.
bool AnswersFor(const WIN32_FIND_DATAA& found) {
    const std::string_view name(found.cFileName);
    // INVALID_FILE_ATTRIBUTES is refused because the table uses that value to mark an entry as
    // already answered.
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
           found.dwFileAttributes != INVALID_FILE_ATTRIBUTES && NameFaultOf(name) == NAME_FAULT::NONE &&
           name.find("\xEF\xBF\xBD") == std::string_view::npos;
}

}  // namespace

STAGED_LISTING::STAGED_LISTING(const ANSI_TEXT& folder) {
    if (GetACP() != CP_UTF8) return;
    const ANSI_TEXT pattern = folder + "\\*";
    if (pattern.size() > kLongestShortPath) return;
    WIN32_FIND_DATAA found;
    const LISTING listing{FindFirstFileA(pattern.c_str(), &found)};
    if (listing.handle == INVALID_HANDLE_VALUE) return;
    do {
        if (!AnswersFor(found)) continue;
        const std::size_t length = std::strlen(found.cFileName);
        // The offset is taken before the name is appended: "a.bin" then "b.bin" get 0 and 5.
        // Offsets stay valid when names_ grows and moves.
        entries_.push_back(ENTRY{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(length),
                                 found.dwFileAttributes});
        names_.append(found.cFileName, length);
    } while (FindNextFileA(listing.handle, &found));
    const auto nameOf = [this](const ENTRY& entry) { return std::string_view(names_).substr(entry.offset, entry.length); };
    // Find's binary search relies on this same bytewise order, in which "A.BIN" and "a.bin"
    // differ.
    std::sort(entries_.begin(), entries_.end(), [&](const ENTRY& a, const ENTRY& b) { return nameOf(a) < nameOf(b); });
    answerable_ = entries_.size();
}

STAGED_LISTING::ENTRY* STAGED_LISTING::Find(const ANSI_TEXT& name) {
    const std::string_view names(names_);
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), std::string_view(name),
                                        [&](const ENTRY& entry, std::string_view wanted) {
                                            return names.substr(entry.offset, entry.length) < wanted;
                                        });
    if (found == entries_.end() || names.substr(found->offset, found->length) != name) return nullptr;
    return &*found;
}

DWORD STAGED_LISTING::AttributesOf(const ANSI_TEXT& path, const ANSI_TEXT& name) {
    // Requires path to end in name; the folder part keeps its final backslash.
    const ANSI_TEXT folder = path.Mid(0, static_cast<std::int32_t>(path.size() - name.size()));
    if (answerable_ > 0 && path.size() <= kLongestShortPath) {
        if (ENTRY* entry = Find(name); entry != nullptr && entry->attributes != INVALID_FILE_ATTRIBUTES) {
            const DWORD attributes = entry->attributes;
            // Marked rather than erased, so the order Find needs is kept.
            entry->attributes = INVALID_FILE_ATTRIBUTES;
            --answerable_;
            SetLastError(ERROR_SUCCESS);
            return attributes;
        }
    }
    const DWORD attributes = AttributesOnTheWay(folder, name);
    const DWORD error = GetLastError();
    // Zero turns every later question into a look-up; a look-up that finds nothing leaves the
    // table in use.
    if (attributes != INVALID_FILE_ATTRIBUTES) answerable_ = 0;
    SetLastError(error);
    return attributes;
}
