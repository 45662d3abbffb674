// What launcher-tool says: sentences for the launcher's verdicts, paths in the
// user's own form, and its exit codes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/platform.h"
#include "update/staged_entry.h"
#include "util/text.h"

enum TOOL_EXIT : int {
    TOOL_DONE = 0,     // the command did its work
    TOOL_REFUSED = 1,  // it refused, or failed, and wrote nothing
    TOOL_USAGE = 2,    // the command line names no command it knows
};

// The whole verdict the update step would reach for entry now: DATA_WAYS::Judge,
// then, where the destination's folders stand, JudgeDestination on what stands
// there, asked up front (the step asks only once a move has failed).
ENTRY_PLAN JudgeUpFront(DATA_WAYS& ways, const STAGED_ENTRY& entry);

// Why the launcher does what the verdict says, in a few words.
const char* VerdictReason(ENTRY_VERDICT verdict);

// A launcher path as the user writes it on this system.
ANSI_TEXT UserPath(const ANSI_TEXT& path);

// A folder the user named, in the launcher's form without a final backslash;
// empty when it has no such form.
ANSI_TEXT FolderArgument(const char* argument);

// Writes a line to standard error, prefixed with "launcher-tool: ".
void Complain(const ANSI_TEXT& line);

// The code point of the UTF-8 sequence at text[at], its length stored in length;
// false for a byte that starts no valid sequence (a stray continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF, cut short), with length 1.
bool DecodeUtf8At(std::string_view text, std::size_t at, char32_t& point, std::size_t& length);

// True when text is UTF-8 throughout, the only form the launcher's code page gives a name.
bool IsUtf8(std::string_view text);

// How many UTF-16 units text takes in Windows, which counts a name's length in them.
std::size_t Utf16Length(const UTF8_TEXT& text);

// A name in UTF-16, as the file system compares it.
typedef std::basic_string<WCHAR> WIDE_TEXT;
WIDE_TEXT WideOf(const UTF8_TEXT& text);
// A path the system takes (in the ANSI code page) in UTF-16, to compare as the
// file system compares names; on UTF-8 the same as WideOf.
WIDE_TEXT WideOfPath(const ANSI_TEXT& path);

// Orders names as the file system tells them apart: each UTF-16 unit upper-cased
// (CompareStringOrdinal ignoring case). Equal names are one file there.
int CompareAsTheFileSystem(const WIDE_TEXT& one, const WIDE_TEXT& other);

// Text safe to print on one line: control characters (C0, DEL and C1) and bytes
// that are no UTF-8 written as \xNN, so a name can neither end a line nor pose
// as another.
ANSI_TEXT Printable(std::string_view text);

// A count in decimal, as text.
inline ANSI_TEXT Number(std::size_t count) { return ANSI_TEXT(std::to_string(count)); }

// A JSON string of text. Bytes that are no UTF-8 become U+FFFD, so the document
// stays valid; a report carries such a text's bytes beside it (Hex).
ANSI_TEXT JsonString(std::string_view text);
// The bytes of text in lower-case hex, as a JSON string.
ANSI_TEXT Hex(std::string_view bytes);

// Why an XML file's load failed, as inspect says it of the manifest: where the
// parser stops and what it found there, or that the file cannot be opened.
ANSI_TEXT WhyItDoesNotLoad(const pugi::xml_parse_result& result);
