// Walking a path in the ANSI code page by characters: the one place that looks
// for a "\" in one. On a double-byte code page (932, 936, 949, 950) the second
// byte of a character may be "\" or "|" (ソ is 83 5C in 932), so a byte search
// cuts the character; ANSI_TEXT hides the byte searches, and these take their
// place. Each takes the code page's lead bytes, the system's by default.
#pragma once

#include <cstddef>
#include <string_view>

#include "names/windows_names.h"
#include "util/code_page.h"
#include "util/text.h"

inline constexpr std::size_t kNoSeparator = std::string_view::npos;

// The first "\" at from or after it that is a character of its own (from begins
// a character); kNoSeparator when none.
std::size_t NextSeparator(std::string_view path, std::size_t from = 0, const LEAD_BYTES& lead = AnsiLeadBytes());
// The last such "\" that begins before end; kNoSeparator when none.
std::size_t LastSeparator(std::string_view path, std::size_t end = kNoSeparator, const LEAD_BYTES& lead = AnsiLeadBytes());

// True when the last character of path is c (a character of one byte): the byte
// c there may be the second of a double-byte character.
bool EndsInCharacter(std::string_view path, char c, const LEAD_BYTES& lead = AnsiLeadBytes());
inline bool EndsInSeparator(std::string_view path, const LEAD_BYTES& lead = AnsiLeadBytes()) {
    return EndsInCharacter(path, '\\', lead);
}

// path with one final "\": as given when it ends in one.
ANSI_TEXT WithFinalSeparator(const ANSI_TEXT& path, const LEAD_BYTES& lead = AnsiLeadBytes());
// path without its final "\"s; a root ("\", "C:\") keeps the one that names it.
ANSI_TEXT WithoutFinalSeparators(const ANSI_TEXT& path, const LEAD_BYTES& lead = AnsiLeadBytes());
// path up to and including its last "\"; empty without one.
ANSI_TEXT FolderOf(const ANSI_TEXT& path, const LEAD_BYTES& lead = AnsiLeadBytes());
// The folder that holds path's last component, final "\"s aside, with its own
// final "\"; empty when path has no folder above it.
ANSI_TEXT ParentOf(const ANSI_TEXT& path, const LEAD_BYTES& lead = AnsiLeadBytes());
// What follows path's last "\" (the whole path without one).
ANSI_TEXT LastComponentOf(const ANSI_TEXT& path, const LEAD_BYTES& lead = AnsiLeadBytes());
// What comes before path's first "\" (the whole path without one).
ANSI_TEXT FirstComponentOf(const ANSI_TEXT& path, const LEAD_BYTES& lead = AnsiLeadBytes());

// How many characters path holds in the code page of lead: one for each
// character of two bytes as for each of one.
std::size_t CharacterCount(std::string_view path, const LEAD_BYTES& lead = AnsiLeadBytes());
// The length the system measures path by against its limits (MAX_PATH and
// CreateDirectoryA's): its UTF-16 units, so its characters on a double-byte
// code page, and on UTF-8 its sequences (two units past U+FFFF), not its bytes.
std::size_t SystemLengthOf(std::string_view path);

// Calls visit(start, end) for each component of path from from on (from begins
// a character): end is the position of the "\" that closes it, or the path's
// length for the last one, which is visited only when not empty.
template <typename VISIT>
void EachComponent(std::string_view path, std::size_t from, VISIT visit, const LEAD_BYTES& lead = AnsiLeadBytes()) {
    while (from < path.size()) {
        std::size_t end = NextSeparator(path, from, lead);
        if (end == kNoSeparator) end = path.size();
        visit(from, end);
        from = end + 1;
    }
}
