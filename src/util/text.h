// The launcher's text: a byte string in the system ANSI code page.
//
// It is the standard library's string with four operations added and nothing
// else, so it goes wherever a std::string goes. Every comparison is bytewise and
// case-sensitive; positions are signed 32-bit, -1 meaning "not found".
#pragma once

#include <cstdint>
#include <string>

class ANSI_TEXT : public std::string {
public:
    using std::string::string;
    ANSI_TEXT() = default;
    ANSI_TEXT(const std::string& other) : std::string(other) {}
    ANSI_TEXT(std::string&& other) : std::string(std::move(other)) {}

    // Index of the first occurrence of needle; 0 for an empty needle, -1 when absent.
    std::int32_t Find(const char* needle) const;
    // Index of the last occurrence; the length for an empty needle, -1 when absent.
    std::int32_t FindLast(const char* needle) const;
    // The piece from start holding at most count bytes; out-of-range arguments are clamped.
    ANSI_TEXT Mid(std::int32_t start, std::int32_t count) const;
    // Replaces every occurrence of from by to, searching again from the front after
    // each replacement until none is left. An empty from, or a to that holds from,
    // would never end: such a call leaves the text unchanged.
    ANSI_TEXT& ReplaceAll(const char* from, const char* to);
};

// Concatenation gives a text, so paths can be built and searched in one line.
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
