// ANSI_TEXT's Find, FindLast and Mid against the standard library's find, rfind
// and substr, and ReplaceAll against a naive loop, over arbitrary bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "util/text.h"

namespace {

void Expect(bool holds) {
    if (!holds) std::abort();
}

// ReplaceAll's documented way, one replacement at a time from the front; nothing
// when the text grows or the replacements go on past what a fuzz input may take.
std::optional<std::string> ReplacedNaively(std::string text, const std::string& from, const std::string& to) {
    for (int replacements = 0;; ++replacements) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos) return text;
        if (replacements == 1000 || text.size() > 16384) return std::nullopt;
        text.replace(at, from.size(), to);
    }
}

// Positions near the text more often than anywhere in the 32-bit range.
std::int32_t Position(FuzzedDataProvider& input) {
    return input.ConsumeBool() ? input.ConsumeIntegral<std::int32_t>()
                               : input.ConsumeIntegralInRange<std::int32_t>(-2, 300);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    const std::int32_t start = Position(input);
    const std::int32_t count = Position(input);
    // The operations take C strings: a needle ends at its first zero byte.
    const std::string needle = input.ConsumeRandomLengthString(16).c_str();
    const std::string to = input.ConsumeRandomLengthString(16).c_str();
    const ANSI_TEXT text(input.ConsumeRemainingBytesAsString());

    // The oracle is the standard library's byte search, which ANSI_TEXT hides.
    const std::string& plain = text;
    const std::size_t first = plain.find(needle);
    Expect(text.Find(needle.c_str()) == (first == std::string::npos ? -1 : static_cast<std::int32_t>(first)));
    const std::size_t last = plain.rfind(needle);
    Expect(text.FindLast(needle.c_str()) == (last == std::string::npos ? -1 : static_cast<std::int32_t>(last)));

    const std::size_t from = static_cast<std::size_t>(std::clamp<std::int64_t>(start, 0, text.size()));
    Expect(text.Mid(start, count) == text.substr(from, static_cast<std::size_t>(std::max(count, 0))));

    ANSI_TEXT replaced(text);
    if (needle.empty() || to.find(needle) != std::string::npos) {
        Expect(replaced.ReplaceAll(needle.c_str(), to.c_str()) == text);  // would never end: left unchanged
    } else if (const std::optional<std::string> expected = ReplacedNaively(text, needle, to)) {
        Expect(replaced.ReplaceAll(needle.c_str(), to.c_str()) == *expected);
    }
    return 0;
}
