/*
 * Turns verdicts, paths, raw bytes and parser results into text the tool can print, and holds the
 * UTF-8 and UTF-16 helpers for that. DecodeUtf8At is the common step: IsUtf8, Printable and
 * JsonString move through a text by the length it gives, which is 1 for a bad byte, so their loops
 * always advance. The wide conversions share one helper and differ only in the code page they read
 * from. The functions keep no state between calls.
 */
#include "tool/tool_text.h"

#include <cstdio>

#include "platform/platform.h"
#include "util/ansi_path.h"
#include "util/code_page.h"

// The destination is looked at only while the verdict is still MOVE or STAGED_FILE_MISSING, so an
// earlier refusal keeps its own reason. Where folders of the way are still to be made, it is not
// looked at either.
ENTRY_PLAN JudgeUpFront(DATA_WAYS& ways, const STAGED_ENTRY& entry) {
    ENTRY_PLAN plan = ways.Judge(entry);
    const bool judged = plan.verdict != ENTRY_VERDICT::MOVE && plan.verdict != ENTRY_VERDICT::STAGED_FILE_MISSING;
    if (!judged && !plan.makeFolders) JudgeDestination(plan, GetFileAttributesA(entry.destination.c_str()));
    return plan;
}

const char* VerdictReason(ENTRY_VERDICT verdict) {
    // There is no default case, so a compiler that checks switches over enums can point out a new
    // verdict that has no sentence. A value outside the list falls through to "unknown".
    switch (verdict) {
    case ENTRY_VERDICT::MOVE: return "the staged file is moved there";
    case ENTRY_VERDICT::CLIMBS_TO_A_PARENT: return "a component names a parent folder";
    case ENTRY_VERDICT::TOO_LONG: return "the path is longer than Windows can address";
    case ENTRY_VERDICT::LINK_ON_THE_WAY: return "a link stands on the way, and the launcher never moves through one";
    case ENTRY_VERDICT::FILE_IN_THE_WAY: return "a file stands where a folder of the way belongs";
    case ENTRY_VERDICT::STAGED_FILE_MISSING: return "nothing is staged under its name";
    case ENTRY_VERDICT::DESTINATION_IS_A_FOLDER: return "a folder stands at the destination, and a move never replaces one";
    case ENTRY_VERDICT::FOLDER_OVER_A_FILE: return "a folder is staged and a file stands at the destination";
    case ENTRY_VERDICT::OUTSIDE_THE_CODE_PAGE:
        return "the ANSI code page (not UTF-8) lacks a character of the target, or it is no UTF-8, so no file is its";
    case ENTRY_VERDICT::BEYOND_THE_PATH_LIMIT:
        return "the system cannot reach the path: longer than it takes while long paths are off";
    case ENTRY_VERDICT::AMBIGUOUS_FOLDER_NAME:
        return "a folder of the way ends in a blank or dots, which Windows reads as another folder's name at a path's end";
    case ENTRY_VERDICT::REMOVES_THE_HOST: return "a removal would take data.run, without which no release starts";
    case ENTRY_VERDICT::REMOVES_THE_DESCRIPTOR:
        return "a removal would take the application descriptor, without which no release starts";
    case ENTRY_VERDICT::HAS_OTHER_NAMES: return "the file to remove has other names, which may lie outside data";
    case ENTRY_VERDICT::NOTHING_TO_REMOVE: return "nothing stands there to remove";
    case ENTRY_VERDICT::FOLDER_NOT_EMPTY: return "the folder to remove still holds something, so it stays";
    case ENTRY_VERDICT::ALSO_STAGED: return "the update also brings this file, so it stays";
    case ENTRY_VERDICT::LAUNCHER_OWN_NAME:
        return "it lies in the folder a whole update sets replaced files aside in (data\\~launcher-aside)";
    }
    return "unknown";
}

ANSI_TEXT UserPath(const ANSI_TEXT& path) { return ANSI_TEXT(UserPathOf(path.c_str())); }

ANSI_TEXT FolderArgument(const char* argument) {
    // A root ("\", "C:\") keeps the backslash that names it, and a character whose
    // second byte is "\" (a double-byte code page) its byte.
    return WithoutFinalSeparators(ANSI_TEXT(LauncherPathOf(argument)));
}

// Goes to standard error, so that standard output can hold a single JSON document.
void Complain(const ANSI_TEXT& line) { std::fprintf(stderr, "launcher-tool: %s\n", line.c_str()); }

// Needs at to be below text.size(). On false, length is 1 and point holds nothing usable, so a
// caller can deal with that one byte and try again at the next.
bool DecodeUtf8At(std::string_view text, std::size_t at, char32_t& point, std::size_t& length) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    point = lead;
    if (lead < 0x80) return true;
    std::size_t size = 0;
    char32_t least = 0;
    // The lead byte gives the size, the first payload bits and the least value that needs this
    // size. C0 and C1 are left out because they could only begin overlong forms. E2 82 AC starts
    // with 2, then gives 0x82, then 0x20AC.
    if (lead >= 0xC2 && lead <= 0xDF) size = 2, least = 0x80, point = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) size = 3, least = 0x800, point = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) size = 4, least = 0x10000, point = lead & 0x07;
    else return false;
    // A character cut off by the end of the text is refused before its missing bytes are read.
    if (at + size > text.size()) return false;
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return false;
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    // Refuses overlong forms (E0 80 AF gives 0x2F, below 0x800), values past the last code point
    // (F4 90 80 80) and surrogates (ED A0 80).
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    length = size;
    return true;
}

bool IsUtf8(std::string_view text) {
    char32_t point = 0;
    std::size_t length = 0;
    // An empty text never enters the loop and counts as valid.
    for (std::size_t i = 0; i < text.size(); i += length)
        if (!DecodeUtf8At(text, i, point, length)) return false;
    return true;
}

// Counts units, not characters: one above U+FFFF takes two.
std::size_t Utf16Length(const UTF8_TEXT& text) { return WideOf(text).size(); }

namespace {
// Measures first, then converts into a buffer of just that size. Empty text leaves early because
// the system call fails on a length of 0; a failed conversion gives an empty text as well.
WIDE_TEXT WideIn(UINT codePage, std::string_view text) {
    if (text.empty()) return WIDE_TEXT();
    const int units = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0) return WIDE_TEXT();
    WIDE_TEXT wide(static_cast<std::size_t>(units), WCHAR(0));
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
    return wide;
}
}  // namespace

WIDE_TEXT WideOf(const UTF8_TEXT& text) { return WideIn(CP_UTF8, text); }

WIDE_TEXT WideOfPath(const ANSI_TEXT& path) { return WideIn(CP_ACP, path); }

int CompareAsTheFileSystem(const WIDE_TEXT& one, const WIDE_TEXT& other) {
    // TRUE ignores case, so "Data" and "data" compare equal, and the ordinal comparison does not
    // depend on the user's locale.
    const int order = CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other.data(),
                                           static_cast<int>(other.size()), TRUE);
    return order == CSTR_LESS_THAN ? -1 : order == CSTR_GREATER_THAN ? 1 : 0;
}

// Makes text fit to show on a terminal: control characters and bytes that are no UTF-8 come out as
// \x escapes. A newline becomes \x0A, and U+0085 becomes \xC2\x85, one escape for each of its
// bytes. A backslash in the text is left as it is, so the result is for reading and cannot be
// turned back.
ANSI_TEXT Printable(std::string_view text) {
    ANSI_TEXT printable;
    char32_t point = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); i += length) {
        const bool valid = DecodeUtf8At(text, i, point, length);
        const bool control = point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F);
        if (valid && !control) {
            printable.append(text, i, length);
            continue;
        }
        for (std::size_t j = i; j < i + length; ++j) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[j])));
            printable += escape;
        }
    }
    return printable;
}

// Gives the string with its quotes.
ANSI_TEXT JsonString(std::string_view text) {
    ANSI_TEXT json = "\"";
    char32_t point = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); i += length) {
        if (!DecodeUtf8At(text, i, point, length)) {
            // These bytes are U+FFFD. One stands in for each bad byte, which keeps the JSON valid
            // UTF-8 but loses the byte's value.
            json += "\xEF\xBF\xBD";
            continue;
        }
        // The bytes of a longer character are all 0x80 or above, so its first byte can never be
        // taken for a quote or a backslash.
        const char c = text[i];
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (point < 0x20 || point == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(point));
            json += escape;
        } else {
            json.append(text, i, length);
        }
    }
    return json + "\"";
}

// Two lowercase digits a byte, high half first, within quotes so that it can stand as a JSON
// value: the byte 0xAF gives "af". The casts keep a negative char from becoming a negative index.
ANSI_TEXT Hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    ANSI_TEXT hex = "\"";
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex + "\"";
}

// A file that could not be opened or read has no meaningful offset, so those cases get their own
// words and only the remaining failures name the place where parsing stopped.
ANSI_TEXT WhyItDoesNotLoad(const pugi::xml_parse_result& result) {
    switch (result.status) {
    case pugi::status_ok: return "it loads";
    case pugi::status_file_not_found: return "it cannot be opened";
    case pugi::status_io_error: return "it cannot be read";
    default: break;
    }
    return "the parser stops " + Number(static_cast<std::size_t>(result.offset)) + " bytes in: " + result.description();
}
