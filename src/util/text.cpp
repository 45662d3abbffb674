/*
 * Searches, cuts and replaces bytes over the string's stored length, so zero bytes in the subject
 * count like others, while needles end at their first zero. ReplaceAll finds its places through
 * Find and edits the text in place; the other operations leave it unchanged.
 */
#include "util/text.h"

#include <cstring>

std::int32_t ANSI_TEXT::Find(const char* needle) const {
    const std::size_t n = std::strlen(needle);
    const std::size_t length = size();
    // This has to precede length - n, which is unsigned and would wrap for a needle longer than
    // the text.
    if (n > length) return -1;
    if (n == 0) return 0;
    const char* subject = data();
    const std::size_t lastStart = length - n;
    std::size_t from = 0;
    while (from <= lastStart) {
        // The span covers only starts where the whole needle still fits, so memcmp stays inside
        // the text. For "ab" in "aab" lastStart is 1: the hit at 0 fails, the one at 1 matches.
        const void* hit = std::memchr(subject + from, needle[0], lastStart - from + 1);
        if (hit == nullptr) return -1;
        const std::size_t at = static_cast<const char*>(hit) - subject;
        if (std::memcmp(subject + at, needle, n) == 0) return static_cast<std::int32_t>(at);
        from = at + 1;
    }
    return -1;
}

std::int32_t ANSI_TEXT::FindLast(const char* needle) const {
    const std::size_t n = std::strlen(needle);
    const std::size_t length = size();
    if (n == 0) return static_cast<std::int32_t>(length);
    if (n > length) return -1;
    const char* subject = data();
    // The test decrements before the body runs, so at goes from length - n down to 0 without
    // wrapping inside it. For "aa" in "aaa" it starts at 2 and the body first sees 1.
    for (std::size_t at = length - n + 1; at-- > 0;) {
        if (subject[at] == needle[0] && std::memcmp(subject + at, needle, n) == 0)
            return static_cast<std::int32_t>(at);
    }
    return -1;
}

ANSI_TEXT ANSI_TEXT::Mid(std::int32_t start, std::int32_t count) const {
    const std::int64_t length = static_cast<std::int64_t>(size());
    std::int64_t from = start < 0 ? 0 : start;
    const std::int64_t wanted = count < 0 ? 0 : count;
    if (from > length) from = length;
    // Comparing with the remainder avoids adding start and count, whose sum could pass 32 bits: 6
    // bytes, start 1 and count INT32_MAX take 5.
    const std::int64_t taken = wanted < length - from ? wanted : length - from;
    if (taken <= 0) return ANSI_TEXT();
    return ANSI_TEXT(data() + from, static_cast<std::size_t>(taken));
}

ANSI_TEXT& ANSI_TEXT::ReplaceAll(const char* from, const char* to) {
    const std::size_t fromLength = std::strlen(from);
    if (fromLength == 0 || std::strstr(to, from) != nullptr) return *this;
    const std::size_t toLength = std::strlen(to);
    for (std::int32_t at = Find(from); at >= 0; at = Find(from))
        replace(static_cast<std::size_t>(at), fromLength, to, toLength);
    return *this;
}
