// Where the POSIX layer must answer exactly as Windows does, for the native
// tests to prove anything about the exe: the conversions to the legacy code
// pages and the case fold of names. The same tests run in both builds: under
// wine the answers are the system's, natively the layer's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// FNV-1a over a sequence of values, for a digest of a whole table.
struct DIGEST {
    std::uint64_t value = 14695981039346656037ull;
    void Add(std::uint32_t item) {
        for (int shift = 0; shift < 32; shift += 8) value = (value ^ ((item >> shift) & 0xFF)) * 1099511628211ull;
    }
};

std::vector<WCHAR> UnitsOutsideTheSurrogates() {
    std::vector<WCHAR> units;
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit)
        if (unit < 0xD800 || unit > 0xDFFF) units.push_back(static_cast<WCHAR>(unit));
    return units;
}

// One unit to a code page: its bytes, then "<default>" when the call says it
// wrote the default character.
std::string Converted(UINT codePage, DWORD flags, WCHAR unit) {
    char bytes[8];
    BOOL defaulted = FALSE;
    const int length = WideCharToMultiByte(codePage, flags, &unit, 1, bytes, sizeof bytes, nullptr, &defaulted);
    if (length <= 0) return "<failed>";
    return std::string(bytes, static_cast<std::size_t>(length)) + (defaulted ? "<default>" : "");
}

// The nine characters that the C library's CP932 converts one way only, each
// refused as Windows refuses it with WC_NO_BEST_FIT_CHARS (the default character,
// and lpUsedDefaultChar set), beside characters the page holds. Without the flag
// (as the ANSI calls list names) a character the page lacks comes as its best
// fit where Windows gives one: four of the nine do, "¥" as "\\" among them.
TEST(WindowsAnswers, ConversionsToTheCodePageRefuseWhatDoesNotReadBack) {
    struct CASE {
        UINT codePage;
        WCHAR unit;
        const char* exact;    // with WC_NO_BEST_FIT_CHARS
        const char* bestFit;  // without
    } const cases[] = {
        {932, 0x00A5, "?<default>", "\\"},            // ¥
        {932, 0x203E, "?<default>", "?<default>"},    // ‾
        {932, 0x00A2, "?<default>", "\x81\x91"},      // ¢ as ￠
        {932, 0x00A3, "?<default>", "\x81\x92"},      // £ as ￡
        {932, 0x00AC, "?<default>", "\x81\xCA"},      // ¬ as ￢
        {932, 0x301C, "?<default>", "?<default>"},    // 〜
        {932, 0x2212, "?<default>", "?<default>"},    // −
        {932, 0x2016, "?<default>", "?<default>"},    // ‖
        {932, 0x2014, "?<default>", "?<default>"},    // —
        {932, 0xFFE5, "\x81\x8F", "\x81\x8F"},        // ￥, the page's own yen
        {932, 0x30BD, "\x83\x5C", "\x83\x5C"},        // ソ
        {932, 0x005C, "\\", "\\"},
        {932, 0x007E, "~", "~"},
        {932, 0x00E9, "?<default>", "e"},             // é
        {932, 0x0101, "?<default>", "?<default>"},    // ā: no best fit on 932
        {932, 0x0080, "\x80", "\x80"},                // a single byte the C library lacks
        {932, 0x00A0, "?<default>", "?<default>"},    // no-break space: no blank, which a name's end would lose
        {1252, 0x0191, "?<default>", "\x83"},         // Ƒ as ƒ
        {1252, 0x0101, "?<default>", "a"},            // ā
        {1252, 0x0141, "?<default>", "L"},            // Ł
        {1252, 0xFF3C, "?<default>", "\\"},           // fullwidth "\\"
        {1252, 0xFF0E, "?<default>", "."},            // fullwidth "."
        {1252, 0x30BD, "?<default>", "?<default>"},   // ソ
        {1252, 0x00E9, "\xE9", "\xE9"},               // é
        {1252, 0x00A5, "\xA5", "\xA5"},               // ¥
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(Converted(c.codePage, WC_NO_BEST_FIT_CHARS, c.unit), c.exact) << c.codePage << " U+" << std::hex << c.unit;
        EXPECT_EQ(Converted(c.codePage, 0, c.unit), c.bestFit) << c.codePage << " U+" << std::hex << c.unit;
    }
}

// Every unit outside the surrogates, converted with WC_NO_BEST_FIT_CHARS to 932
// and to 1252: the digest of the whole table, bytes and lpUsedDefaultChar. The
// expected value was computed once by running this test's Windows build under
// wine (8.0); the native build, through the POSIX layer, must give the same.
TEST(WindowsAnswers, ExactConversionsOfEveryUnitAreWindowsOwn) {
    DIGEST digest;
    for (const UINT codePage : {932u, 1252u})
        for (const WCHAR unit : UnitsOutsideTheSurrogates()) {
            const std::string bytes = Converted(codePage, WC_NO_BEST_FIT_CHARS, unit);
            digest.Add(static_cast<std::uint32_t>(bytes.size()));
            for (const char byte : bytes) digest.Add(static_cast<unsigned char>(byte));
        }
    EXPECT_EQ(digest.value, 0xdfc0b132cf98de6eull) << std::hex << digest.value;
}

// The case fold the launcher compares names by (CompareStringOrdinal ignoring
// case, as FOLDED_NAMES and the tool compare them), over every unit outside the
// surrogates: the units in the fold's order, each group of units that fold alike
// closed by a mark. That gives which units are one and how the groups order, so
// a unit upper-cased otherwise changes it (towupper alone joins "µ" to "Μ" and
// "μ"). The expected value was computed once by running this test's Windows
// build under wine (8.0), whose fold is the system's; natively it is the layer's.
TEST(WindowsAnswers, TheCaseFoldOfEveryUnitIsWindowsOwn) {
    const auto order = [](WCHAR a, WCHAR b) { return CompareStringOrdinal(&a, 1, &b, 1, TRUE); };
    std::vector<WCHAR> units = UnitsOutsideTheSurrogates();
    std::sort(units.begin(), units.end(), [&](WCHAR a, WCHAR b) {
        const int result = order(a, b);
        return result == CSTR_LESS_THAN || (result == CSTR_EQUAL && a < b);
    });
    DIGEST digest;
    std::size_t groups = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        digest.Add(units[i]);
        if (i + 1 == units.size() || order(units[i], units[i + 1]) != CSTR_EQUAL) {
            digest.Add(0xFFFFFFFFu);
            ++groups;
        }
    }
    EXPECT_EQ(digest.value, 0x1b72afcd96968389ull) << std::hex << digest.value << ", " << std::dec << groups << " groups";
}

}  // namespace
