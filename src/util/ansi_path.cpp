/*
 * Cuts and measures byte paths in which a character may take two bytes, so that a trail byte equal
 * to "\" is not taken for a separator. The searches take the lead-byte test as a parameter and the
 * cutting functions hand theirs on, so one call reads a path by one rule. Results are new strings;
 * the paths given stay as they are.
 */
#include "util/ansi_path.h"

#include "platform/platform.h"

std::size_t NextSeparator(std::string_view path, std::size_t from, const LEAD_BYTES& lead) {
    return FindCharacter(path, '\\', lead, from);
}

std::size_t LastSeparator(std::string_view path, std::size_t end, const LEAD_BYTES& lead) {
    return FindLastCharacter(path, '\\', lead, end);
}

bool EndsInCharacter(std::string_view path, char c, const LEAD_BYTES& lead) {
    if (path.empty() || path[path.size() - 1] != c) return false;
    // A trail byte is told only by walking from the front.
    std::size_t i = 0;
    while (i + 1 < path.size()) i += lead(path[i]) ? 2 : 1;
    // A two-byte character at the end carries i past the last byte: for 0x81 0x5C it goes from 0
    // to 2, not 1, so that "\" is no separator.
    return i == path.size() - 1;
}

ANSI_TEXT WithFinalSeparator(const ANSI_TEXT& path, const LEAD_BYTES& lead) {
    return EndsInSeparator(path, lead) ? path : path + "\\";
}

ANSI_TEXT WithoutFinalSeparators(const ANSI_TEXT& path, const LEAD_BYTES& lead) {
    // Stops at a drive's root: "C:\a\" becomes "C:\a", but "C:\" stays, as "C:" alone would mean
    // the drive's current folder.
    std::string_view kept(path);
    while (kept.size() > 1 && kept[kept.size() - 2] != ':' && EndsInSeparator(kept, lead)) kept.remove_suffix(1);
    // By pointer and length: the string_view constructor would link the C++
    // library's wide strings into the launcher too (some 18 KB).
    return ANSI_TEXT(kept.data(), kept.size());
}

// A path that already ends in a separator comes back whole, where ParentOf goes one level up.
ANSI_TEXT FolderOf(const ANSI_TEXT& path, const LEAD_BYTES& lead) {
    const std::size_t last = LastSeparator(path, kNoSeparator, lead);
    return last == kNoSeparator ? ANSI_TEXT() : ANSI_TEXT(path.substr(0, last + 1));
}

ANSI_TEXT ParentOf(const ANSI_TEXT& path, const LEAD_BYTES& lead) {
    // Roots are trimmed too, so "C:\" gives an empty parent, which ends a climb from folder to
    // folder.
    std::string_view trimmed(path);
    while (EndsInSeparator(trimmed, lead)) trimmed.remove_suffix(1);
    const std::size_t last = LastSeparator(trimmed, kNoSeparator, lead);
    return last == kNoSeparator ? ANSI_TEXT() : ANSI_TEXT(trimmed.data(), last + 1);
}

ANSI_TEXT FirstComponentOf(const ANSI_TEXT& path, const LEAD_BYTES& lead) {
    return ANSI_TEXT(path.substr(0, NextSeparator(path, 0, lead)));
}

ANSI_TEXT LastComponentOf(const ANSI_TEXT& path, const LEAD_BYTES& lead) {
    const std::size_t last = LastSeparator(path, kNoSeparator, lead);
    return last == kNoSeparator ? path : ANSI_TEXT(path.substr(last + 1));
}

std::size_t SystemLengthOf(std::string_view path) {
    if (GetACP() != CP_UTF8) return CharacterCount(path);
    std::size_t units = 0;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // each sequence's first byte
        // A four-byte sequence passes both tests at its first byte and so counts two UTF-16 units.
        if (byte >= 0xF0) ++units;           // a surrogate pair
    }
    return units;
}

std::size_t CharacterCount(std::string_view path, const LEAD_BYTES& lead) {
    std::size_t count = 0;
    // A lead byte at the very end still counts as one character; the step past the end stops the
    // loop.
    for (std::size_t i = 0; i < path.size(); i += lead(path[i]) ? 2 : 1) ++count;
    return count;
}
