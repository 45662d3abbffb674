// The launcher's two kinds of text, kept apart so that a conversion between
// them can be neither left out nor made twice:
//
// - ANSI_TEXT, a byte string in the system ANSI code page: every path and name
//   the ANSI calls take or give. On a double-byte code page a character's
//   second byte may be "\" or "|", so it hides the byte searches a path would
//   be cut by (find, rfind, find_first_of and the like, back, pop_back): paths
//   are walked by characters in util/ansi_path.h.
// - UTF8_TEXT, text as the manifest and the descriptor give it (pugixml's
//   UTF-8): targets, the application id, the record's targets. UTF-8 never
//   hides an ASCII byte inside a character, so it keeps the string's searches.
//
// The one way from one to the other is util/code_page.h (ToAnsiCodePage,
// FromAnsiCodePage). Both are the standard library's string underneath, so they
// go wherever a std::string or a std::string_view goes; every comparison is
// bytewise and case-sensitive; positions of Find and FindLast are signed 32-bit,
// -1 meaning "not found".
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

class UTF8_TEXT;

class ANSI_TEXT : public std::string {
public:
    using std::string::string;
    ANSI_TEXT() = default;
    ANSI_TEXT(const std::string& other) : std::string(other) {}
    ANSI_TEXT(std::string&& other) : std::string(std::move(other)) {}
    // Manifest text reaches the code page only through ToAnsiCodePage.
    ANSI_TEXT(const UTF8_TEXT&) = delete;
    ANSI_TEXT(UTF8_TEXT&&) = delete;
    using std::string::append;
    using std::string::assign;
    using std::string::operator+=;
    ANSI_TEXT& assign(const UTF8_TEXT&) = delete;
    ANSI_TEXT& append(const UTF8_TEXT&) = delete;
    ANSI_TEXT& operator+=(const UTF8_TEXT&) = delete;

    // Index of the first occurrence of needle; 0 for an empty needle, -1 when absent.
    // Bytewise: for needles no character's second byte can be (below 0x40: "/", "$", ":").
    std::int32_t Find(const char* needle) const;
    // Index of the last occurrence; the length for an empty needle, -1 when absent.
    std::int32_t FindLast(const char* needle) const;
    // The piece from start holding at most count bytes; out-of-range arguments are clamped.
    ANSI_TEXT Mid(std::int32_t start, std::int32_t count) const;
    // Replaces every occurrence of from by to, searching again from the front after
    // each replacement until none is left. An empty from, or a to that holds from,
    // would never end: such a call leaves the text unchanged. Bytewise, as Find.
    ANSI_TEXT& ReplaceAll(const char* from, const char* to);

    // Byte searches and the last byte: a separator found so may be half of a
    // character. Walk by characters instead (util/ansi_path.h).
    template <typename... ANY> void find(ANY&&...) const = delete;
    template <typename... ANY> void rfind(ANY&&...) const = delete;
    template <typename... ANY> void find_first_of(ANY&&...) const = delete;
    template <typename... ANY> void find_last_of(ANY&&...) const = delete;
    template <typename... ANY> void find_first_not_of(ANY&&...) const = delete;
    template <typename... ANY> void find_last_not_of(ANY&&...) const = delete;
    template <typename... ANY> void back(ANY&&...) const = delete;
    template <typename... ANY> void pop_back(ANY&&...) = delete;
};

class UTF8_TEXT : public std::string {
public:
    using std::string::string;
    UTF8_TEXT() = default;
    explicit UTF8_TEXT(const std::string& other) : std::string(other) {}
    explicit UTF8_TEXT(std::string&& other) : std::string(std::move(other)) {}
    // Code-page text becomes manifest text only through FromAnsiCodePage.
    UTF8_TEXT(const ANSI_TEXT&) = delete;
    UTF8_TEXT(ANSI_TEXT&&) = delete;
    using std::string::append;
    using std::string::assign;
    using std::string::operator+=;
    UTF8_TEXT& assign(const ANSI_TEXT&) = delete;
    UTF8_TEXT& append(const ANSI_TEXT&) = delete;
    UTF8_TEXT& operator+=(const ANSI_TEXT&) = delete;
};

// Concatenation gives a text of the same kind, so paths can be built and
// searched in one line; the two kinds never mix.
inline ANSI_TEXT operator+(const ANSI_TEXT& left, const ANSI_TEXT& right) {
    ANSI_TEXT joined(left);
    joined.append(right);
    return joined;
}
inline ANSI_TEXT operator+(const ANSI_TEXT& left, const char* right) {
    ANSI_TEXT joined(left);
    joined.append(right);
    return joined;
}
inline ANSI_TEXT operator+(const char* left, const ANSI_TEXT& right) {
    ANSI_TEXT joined(left);
    joined.append(right);
    return joined;
}
inline ANSI_TEXT operator+(const ANSI_TEXT& left, const std::string& right) {
    ANSI_TEXT joined(left);
    joined.append(right);
    return joined;
}
inline ANSI_TEXT operator+(const ANSI_TEXT& left, char right) {
    ANSI_TEXT joined(left);
    joined += right;
    return joined;
}
inline UTF8_TEXT operator+(const UTF8_TEXT& left, const UTF8_TEXT& right) {
    UTF8_TEXT joined(left);
    joined.append(right);
    return joined;
}
inline UTF8_TEXT operator+(const UTF8_TEXT& left, const char* right) {
    UTF8_TEXT joined(left);
    joined.append(right);
    return joined;
}
inline UTF8_TEXT operator+(const char* left, const UTF8_TEXT& right) {
    UTF8_TEXT joined(left);
    joined.append(right);
    return joined;
}
inline UTF8_TEXT operator+(const UTF8_TEXT& left, char right) {
    UTF8_TEXT joined(left);
    joined += right;
    return joined;
}
// The two kinds never meet in one expression: deleted for exactly these types
// (templates deduced from both sides, so that a string literal still finds the
// operators above and the standard library's).
template <typename A, typename B>
inline constexpr bool kTwoKinds = (std::is_same_v<A, ANSI_TEXT> && std::is_same_v<B, UTF8_TEXT>) ||
                                  (std::is_same_v<A, UTF8_TEXT> && std::is_same_v<B, ANSI_TEXT>);
template <typename A, typename B, typename = std::enable_if_t<kTwoKinds<A, B>>>
void operator+(const A&, const B&) = delete;
template <typename A, typename B, typename = std::enable_if_t<kTwoKinds<A, B>>>
bool operator==(const A&, const B&) = delete;
template <typename A, typename B, typename = std::enable_if_t<kTwoKinds<A, B>>>
bool operator!=(const A&, const B&) = delete;
