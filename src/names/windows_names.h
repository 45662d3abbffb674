// Windows' rules for the names of files and folders, in one place below all who
// need them: the application id, the manifest's targets, the names a listing
// gives, the update tool's refusals and the POSIX layer's resolution of names.
// They ask the system nothing: what a name is, not what stands there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The longest path Windows can address, long paths enabled, in bytes of the ANSI form.
inline constexpr std::size_t kLongestPath = 32767;
// The longest path the ANSI calls take while long paths are off, Windows'
// default: MAX_PATH less its terminating zero.
inline constexpr std::size_t kLongestShortPath = 259;
// The longest name of one component, in UTF-16 units.
inline constexpr std::size_t kLongestName = 255;
// The longest path of a folder CreateDirectoryA makes, in characters: its
// documented limit is 248, room for an 8.3 name below the folder, the
// terminating zero included. Wine makes longer ones; Windows does not.
inline constexpr std::size_t kLongestNewFolder = 247;

// True when a component of path, between "/" or "\" separators, would name a
// parent folder: one made only of dots and blanks that holds two dots or more
// ("..", ".. ", "..."). Windows drops trailing dots and blanks from a component,
// so no real file name has that form there.
bool ClimbsToAParent(std::string_view path);

// The bytes that begin a character of two bytes in a double-byte ANSI code page
// (932, 936, 949, 950), whose second byte may be "\" or "|": ソ is 83 5C in 932,
// ポ 83 7C. None in UTF-8 and the single-byte pages, where every byte below 0x80
// is a character of its own, so a path is walked there byte by byte.
class LEAD_BYTES {
public:
    LEAD_BYTES() = default;
    template <typename IS_LEAD>
    static LEAD_BYTES Where(IS_LEAD isLead) {
        LEAD_BYTES lead;
        for (unsigned byte = 0x80; byte < 0x100; ++byte)
            if (isLead(static_cast<unsigned char>(byte))) lead.bits_[byte / 64] |= std::uint64_t{1} << (byte % 64), lead.any_ = true;
        return lead;
    }
    bool operator()(char byte) const {
        const auto b = static_cast<unsigned char>(byte);
        return (bits_[b / 64] >> (b % 64) & 1) != 0;
    }
    bool None() const { return !any_; }

private:
    std::uint64_t bits_[4] = {};
    bool any_ = false;
};

// The position of the first c at from or after it that is a character of its
// own, not the second byte of one (from begins a character); npos when none.
std::size_t FindCharacter(std::string_view text, char c, const LEAD_BYTES& lead, std::size_t from = 0);
// The position of the last such c that begins before end; npos when none.
std::size_t FindLastCharacter(std::string_view text, char c, const LEAD_BYTES& lead,
                              std::size_t end = std::string_view::npos);

// True for a name a folder listing gives that no Windows file can have: empty,
// "." or "..", or holding "\", "/", ":", "*", "?", "\"", "<", ">" or "|", each a
// character of its own in the code page of lead. On a legacy code page the ANSI
// calls give such names for real ones (a fullwidth dot or backslash comes back
// as "." or "\"): they lead elsewhere. Three dots or more are a real name,
// reached exactly by the verbatim form of a path.
bool IsImpossibleListedName(std::string_view name, const LEAD_BYTES& lead);

// Why one component cannot stand in Windows as given; NONE when it can. The
// name is walked by the characters of the code page of lead: one a listing
// gives, in a double-byte code page, may hold a "\" or "|" that is only the
// second byte of a character (ソ. is 83 5C 2E in 932, a name with a final dot);
// UTF-8 names (targets, the id) need no lead bytes.
enum class NAME_FAULT {
    NONE,
    EMPTY,
    FORBIDDEN_CHARACTER,    // one of \ / : * ? " < > |
    CONTROL_CHARACTER,      // a byte from 1 to 31 (a line end, a tab)
    ONLY_DOTS,              // ".", "..", "...": never a file's name
    TRAILING_DOT_OR_BLANK,  // Windows drops it, so the name is another's
    RESERVED_DEVICE,        // CON, PRN, AUX, NUL, COM0-9, LPT0-9, also with an extension
};
NAME_FAULT NameFaultOf(std::string_view name, const LEAD_BYTES& lead = LEAD_BYTES());

// True when name (one component) is a device's: CON, PRN, AUX, NUL, COM0 to COM9
// and LPT0 to LPT9 (the superscript digits ¹²³ too), in any case, alone or
// before an extension, blanks before the dot aside ("nul.txt", "Con .log").
bool IsReservedDeviceName(std::string_view name);

// True when text holds a byte above 0x7F: on a code page other than UTF-8 such
// a byte may stand for another character than it does in the UTF-8 the
// manifest and the descriptor give, so the name would reach the system changed.
bool HoldsNonAsciiBytes(std::string_view text);

// The path (components between "\") as Windows normalises it before any file
// system sees it, measured under wine: a component before a "\" that ends in a
// dot loses that one dot ("d.\x" is "d\x", "d..\x" is "d.\x"; a blank before it
// stays), and at the end of the whole path every trailing dot and blank goes
// ("x... " is "x"), though not before a final "\". A component of dots only
// (".", "..", "...") stays as it is.
// Walked by characters of the code page of lead: none (the default) for UTF-8,
// as the POSIX layer and the tool give it, where no byte of a character is "\".
std::string WindowsNormalisedPath(std::string_view path, const LEAD_BYTES& lead = LEAD_BYTES());
