/*
 * One predicate, EscapedInTheRecord, drives the measuring, the writing and the reading of escapes
 * here, so changing it changes the text format for all three at once.
 */
#include "update/record_text.h"

namespace {

// An upper-case hex digit's value, as the writers write them; -1 for any other byte.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::size_t EscapedLength(std::string_view target) {
    // An escaped byte takes three places instead of one: "a%b" counts 3 + 2 = 5, the length of
    // "a%25b".
    std::size_t length = target.size();
    for (const char c : target)
        if (EscapedInTheRecord(static_cast<unsigned char>(c))) length += 2;
    return length;
}

void AppendEscaped(ANSI_TEXT& text, std::string_view target) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (!EscapedInTheRecord(byte)) {
            text += c;
            continue;
        }
        text += '%';
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
}

std::optional<unsigned long long> DecimalOf(std::string_view text) {
    // "0" passes but "07" does not; nineteen nines still fit in 64 bits, while twenty digits may
    // not.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// Appends to target without clearing it, and on false leaves there what was decoded before the bad
// escape.
bool Unescape(std::string_view text, std::string& target) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            target += text[i];
            continue;
        }
        // A "%2" cut off by the end of text gives -1 here, which also keeps low from reading past
        // the end.
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high < 0 ? -1 : HexValue(text[i + 2]);
        // Only the bytes the writers escape come escaped.
        if (low < 0 || !EscapedInTheRecord(static_cast<unsigned char>(high * 16 + low))) return false;
        target += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}
