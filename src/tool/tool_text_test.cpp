// The tool's text rules, on both builds: names compared as the file system
// compares them (the seam's CompareStringOrdinal, the system's own under wine),
// lengths in UTF-16 units, UTF-8 as Windows takes it, and the escaping that
// keeps a name on its line.
#include "tool/tool_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolText, ComparesNamesAsTheFileSystemDoes) {
    struct CASE {
        const char* one;
        const char* other;
        bool same;  // one file in Windows
    } const cases[] = {
        {"a.txt", "A.TXT", true},
        {"\xC3\x89.txt", "\xC3\xA9.txt", true},      // É, é
        {"\xCE\xA3", "\xCF\x83", true},              // Σ, σ
        {"\xD0\x96", "\xD0\xB6", true},              // Ж, ж
        {"\xC3\xBF", "\xC5\xB8", true},              // ÿ, Ÿ
        {"\xC3\xA9", "e", false},                    // é is no e
        {"\xC3\x9F", "ss", false},                   // ß is one unit, SS two
        {"a", "b", false},
        {"a.txt", "a.txt.", false},                  // the dot at the end is dropped by the caller, not here
        // One UTF-16 unit at a time: the halves of a surrogate pair have no case,
        // so Deseret's capital and small letter stay two names.
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.one) + " / " + c.other);
        EXPECT_EQ(CompareAsTheFileSystem(WideOf(c.one), WideOf(c.other)) == 0, c.same);
        EXPECT_EQ(CompareAsTheFileSystem(WideOf(c.other), WideOf(c.one)) == 0, c.same);
    }
    EXPECT_LT(CompareAsTheFileSystem(WideOf("a"), WideOf("B")), 0);
    EXPECT_GT(CompareAsTheFileSystem(WideOf("b"), WideOf("A")), 0);
    EXPECT_LT(CompareAsTheFileSystem(WideOf("a"), WideOf("ab")), 0);
}

TEST(ToolText, CountsUtf16UnitsAndKnowsUtf8) {
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("\xC3\xA9"), 1u);            // é
    EXPECT_EQ(Utf16Length("\xE2\x82\xAC"), 1u);        // €
    EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80x"), 3u);    // 😀 is a surrogate pair
    struct CASE {
        const char* text;
        bool utf8;
    } const cases[] = {
        {"plain", true}, {"\xC3\xA9", true}, {"\xF4\x8F\xBF\xBF", true},
        {"\xC0\xAF", false},          // an overlong "/"
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE2\x82", false},          // cut short
        {"\x80", false},              // a continuation alone
        {"caf\xE9", false},           // Latin-1
    };
    for (const CASE& c : cases) EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.text;
}

TEST(ToolText, KeepsANameOnItsLine) {
    struct CASE {
        const char* text;
        const char* printable;
    } const cases[] = {
        {"a\nb", "a\\x0Ab"},
        {"tab\there\r", "tab\\x09here\\x0D"},
        {"del\x7F", "del\\x7F"},
        {"nel\xC2\x85", "nel\\xC2\\x85"},  // a C1 line end
        {"caf\xE9", "caf\\xE9"},
        {"\xC3\xA9 \xF0\x9F\x98\x80 \\ \"", "\xC3\xA9 \xF0\x9F\x98\x80 \\ \""},
    };
    for (const CASE& c : cases) EXPECT_EQ(Printable(c.text), c.printable) << c.text;
}

}  // namespace
