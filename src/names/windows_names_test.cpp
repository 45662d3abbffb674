// Windows' rules for names, as plain text.
#include "names/windows_names.h"

#include <gtest/gtest.h>

namespace {

// ClimbsToAParent judges one component at a time, counting its dots and noting whether anything
// but dots and blanks occurs. For ". ./x" the first component has two dots and a blank, so the
// answer is true at the "/". In "..$..$x" the "$" clears the flag, so its four dots don't count.
// Rows such as "a/.." and "x/.. " need the end of the text to close a component as a separator
// does.
TEST(ClimbsToAParent, AnyComponentOfDotsAndBlanksWithTwoDots) {
    struct CASE {
        const char* target;
        bool climbs;
    } const cases[] = {
        {"..", true},
        {"../../x", true},
        {"img/../../x", true},
        {"..\\..\\x", true},
        {"img\\..\\x", true},
        {"a/..", true},
        {"a\\..", true},
        {"a/b/../c", true},
        {"a/..\\b", true},
        {".. /x", true},
        {" ../x", true},
        {". ./x", true},
        {".../x", true},
        {"a/.../b", true},
        {"....", true},
        {"x/.. ", true},
        {"", false},
        {"a.txt", false},
        {"img/b.png", false},
        {"img\\b.png", false},
        {"a$b", false},
        {"..$..$x", false},  // a staged-style name is one component
        {".", false},
        {"./a", false},
        {"a/./b", false},
        {". /a", false},
        {" ", false},
        {"a//b", false},
        {"/a", false},
        {".x", false},
        {"..x", false},
        {"x..", false},
        {"...x/y", false},
        {"a/..b/c", false},
        {".. x", false},
        {"..\t", false},  // a tab is not a blank Windows drops
    };
    // The quotes in the message make the empty and blank rows recognisable when they fail, and
    // EXPECT_EQ lets the rows after a failure still run.
    for (const CASE& c : cases) EXPECT_EQ(ClimbsToAParent(c.target), c.climbs) << '"' << c.target << '"';
}

TEST(IsImpossibleListedName, SeparatorsWildcardsAndDotsOnly) {
    struct CASE {
        const char* name;
        bool impossible;
    } const cases[] = {
        {"", true},          {".", true},          {"..", true},        {"...", false},      {"..\\..\\x", true},
        {"a\\b", true},      {"a/b", true},        {"c:x", true},       {"a*", true},       {"a?", true},
        {"\"q\"", true},     {"<a>", true},        {"a|b", true},       {"a.txt", false},   {".x", false},
        {"..x", false},      {"x..", false},       {" ", false},        {"$x$y", false},    {"\xEF\xBC\x8E", false},
    };
    for (const CASE& c : cases) EXPECT_EQ(IsImpossibleListedName(c.name, LEAD_BYTES()), c.impossible) << '"' << c.name << '"';
}

// Code page 932's lead bytes, as Windows lists them.
const LEAD_BYTES k932 = LEAD_BYTES::Where([](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); });

// On a double-byte code page the second byte of a character may be "\" or "|":
// the character is a name's, not a separator. Read bytewise, the same names are
// impossible, as a single-byte code page reads them.
TEST(IsImpossibleListedName, ByCharactersOnADoubleByteCodePage) {
    struct CASE {
        const char* name;
        bool on932, bytewise;
    } const cases[] = {
        {"\x95\x5C\x8E\xA6.ttf", false, true},         // 表示.ttf
        {"\x83\x7C\x83\x62\x83\x76.ttf", false, true},  // ポップ.ttf
        {"\x83\x5C\x83\x74\x83\x67", false, true},      // ソフト
        {"\x83\x5C\\x", true, true},                      // ソ, then a real "\"
        {"\x83\x5C|", true, true},                          // ソ, then a real "|"
        {"a\\\x95\x5C", true, true},                      // a real "\" before the character
        {"\x95", false, false},                            // a lead byte at the end
        {"..", true, true},                                 {"", true, true},
        {"plain.ttf", false, false},                        {"\xB1\x5C", true, true},  // a single-byte katakana, then "\"
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(IsImpossibleListedName(c.name, k932), c.on932) << '"' << c.name << '"';
        EXPECT_EQ(IsImpossibleListedName(c.name, LEAD_BYTES()), c.bytewise) << '"' << c.name << '"';
    }
}

TEST(FindCharacter, BackslashesThatAreCharactersOfTheirOwn) {
    struct CASE {
        const char* text;
        std::size_t first, last, firstBytewise, lastBytewise;
    } const cases[] = {
        {"C:\\\x83\x5C\x83\x74\x83\x67.exe", 2, 2, 2, 4},  // C:\ソフト.exe
        {"\x83\x5C\x83\x5C", std::string_view::npos, std::string_view::npos, 1, 3},
        {"a\\\x83\x5C\\b", 1, 4, 1, 4},
        {"\x83\x5C\\", 2, 2, 1, 2},
        {"", std::string_view::npos, std::string_view::npos, std::string_view::npos, std::string_view::npos},
        {"\\", 0, 0, 0, 0},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(FindCharacter(c.text, '\\', k932), c.first) << '"' << c.text << '"';
        EXPECT_EQ(FindLastCharacter(c.text, '\\', k932), c.last) << '"' << c.text << '"';
        EXPECT_EQ(FindCharacter(c.text, '\\', LEAD_BYTES()), c.firstBytewise) << '"' << c.text << '"';
        EXPECT_EQ(FindLastCharacter(c.text, '\\', LEAD_BYTES()), c.lastBytewise) << '"' << c.text << '"';
    }
    // Before an end: the last that begins before it, found from the front.
    EXPECT_EQ(FindLastCharacter("a\\\x83\x5C\\b", '\\', k932, 4), 1u);
    EXPECT_EQ(FindLastCharacter("a\\\x83\x5C\\b", '\\', k932, 5), 4u);
    EXPECT_EQ(FindLastCharacter("a\\\x83\x5C\\b", '\\', LEAD_BYTES(), 4), 3u);
    EXPECT_EQ(FindCharacter("a\\\x83\x5C\\b", '\\', k932, 2), 4u);
}

TEST(NameFaultOf, EachWayANameIsNotAWindowsOne) {
    struct CASE {
        const char* name;
        NAME_FAULT fault;
    } const cases[] = {
        {"a.txt", NAME_FAULT::NONE},
        {"com.example.app", NAME_FAULT::NONE},
        {"CONFIG", NAME_FAULT::NONE},
        {"COM10", NAME_FAULT::NONE},
        {"LPT", NAME_FAULT::NONE},
        {"nul_", NAME_FAULT::NONE},
        {".hidden", NAME_FAULT::NONE},
        {"...x", NAME_FAULT::NONE},
        {"", NAME_FAULT::EMPTY},
        {"a:b", NAME_FAULT::FORBIDDEN_CHARACTER},
        {"a\\b", NAME_FAULT::FORBIDDEN_CHARACTER},
        {"a\tb", NAME_FAULT::CONTROL_CHARACTER},
        {"line\nend", NAME_FAULT::CONTROL_CHARACTER},
        // Both edges of the range of control characters, and what lies beside them.
        {"\x01start", NAME_FAULT::CONTROL_CHARACTER},
        {"unit\x1Fsep", NAME_FAULT::CONTROL_CHARACTER},
        {"end\x1F", NAME_FAULT::CONTROL_CHARACTER},
        {"a b", NAME_FAULT::NONE},
        {" lead", NAME_FAULT::NONE},
        {"del\x7F", NAME_FAULT::NONE},
        {"caf\xC3\xA9", NAME_FAULT::NONE},
        {"\xE2\x80\x80", NAME_FAULT::NONE},
        {".", NAME_FAULT::ONLY_DOTS},
        {"...", NAME_FAULT::ONLY_DOTS},
        {"trail.", NAME_FAULT::TRAILING_DOT_OR_BLANK},
        {"trail ", NAME_FAULT::TRAILING_DOT_OR_BLANK},
        {"com.example.app.", NAME_FAULT::TRAILING_DOT_OR_BLANK},
        {"CON", NAME_FAULT::RESERVED_DEVICE},
        {"con", NAME_FAULT::RESERVED_DEVICE},
        {"nul.txt", NAME_FAULT::RESERVED_DEVICE},
        {"Aux.tar.gz", NAME_FAULT::RESERVED_DEVICE},
        {"PRN .log", NAME_FAULT::RESERVED_DEVICE},
        {"COM1", NAME_FAULT::RESERVED_DEVICE},
        {"lpt9.dat", NAME_FAULT::RESERVED_DEVICE},
        {"COM0", NAME_FAULT::RESERVED_DEVICE},
        {"COM\xC2\xB9", NAME_FAULT::RESERVED_DEVICE},
        {"LPT\xC2\xB3.x", NAME_FAULT::RESERVED_DEVICE},
    };
    for (const CASE& c : cases) EXPECT_EQ(NameFaultOf(c.name), c.fault) << '"' << c.name << '"';
}

TEST(HoldsNonAsciiBytes, AnyByteAbove7F) {
    EXPECT_FALSE(HoldsNonAsciiBytes(""));
    EXPECT_FALSE(HoldsNonAsciiBytes("com.example.App-1_2"));
    // 0x7F is the last ASCII byte and 0x80, tested below, the first beyond it. Where char is
    // signed 0x80 is negative, so the function must compare it as unsigned.
    EXPECT_FALSE(HoldsNonAsciiBytes("\x7F"));
    // The literal is split because a hex escape takes in all hex digits that follow, and the "e"
    // of "es" would be read as part of it.
    EXPECT_TRUE(HoldsNonAsciiBytes("donn\xC3\xA9" "es/x.txt"));
    EXPECT_TRUE(HoldsNonAsciiBytes("\x80"));
}

// As wine 8 normalises paths (GetFullPathNameA of each, and the names that
// CreateFileA and CreateDirectoryA made on disk, PlatformNames in
// platform_test.cpp), which follows Microsoft's documentation of DOS paths.
TEST(WindowsNormalisedPath, OneTrailingDotPerFolderAndTrailingDotsAndBlanksAtTheEnd) {
    struct CASE {
        const char* path;
        const char* normalised;
    } const cases[] = {
        {"a\\b", "a\\b"},
        {"c.png.", "c.png"},
        {"x.txt ", "x.txt"},
        {"x.txt. . ", "x.txt"},
        {"tdir.\\x", "tdir\\x"},
        {"X.\\a", "X\\a"},
        {"tsdir \\x", "tsdir \\x"},
        {"a\\b. ", "a\\b"},
        {"a\\...\\b", "a\\...\\b"},
        {"a\\.\\b", "a\\.\\b"},
        {"a\\..", "a\\.."},
        {"dir \\", "dir \\"},
        {"", ""},
        // A folder loses one dot, however many it ends in, and only the dot.
        {"d..\\y", "d.\\y"},
        {"d...\\y", "d..\\y"},
        {"d....\\y", "d...\\y"},
        {"d..\\", "d.\\"},
        {"d.\\", "d\\"},
        {"e .\\y", "e \\y"},
        {"d ..\\y", "d .\\y"},
        {"d. .\\y", "d. \\y"},
        {"f. \\y", "f. \\y"},
        {"d\\. \\y", "d\\. \\y"},
        {"d\\.. \\y", "d\\.. \\y"},
        // Dots only stay, three as well (wine makes "..", a step upwards, of them).
        {"d\\...\\y", "d\\...\\y"},
        // The end of the path loses all its dots and blanks, a last name of dots too.
        {"x..", "x"},
        {"x...", "x"},
        {"x.. ", "x"},
        {"x. .", "x"},
        {"x .txt", "x .txt"},
        {"d\\...", "d\\"},
        {"d\\.. ", "d\\"},
    };
    for (const CASE& c : cases) EXPECT_EQ(WindowsNormalisedPath(c.path), c.normalised) << '"' << c.path << '"';
    // At 932 a "\\" that is ソ's second byte ends no component: its dots go as any name's.
    const CASE japanese[] = {
        {"\x83\x5C.\\x", "\x83\x5C\\x"},   // ソ.\x: the folder loses its dot
        {"a\\\x83\x5C.", "a\\\x83\x5C"},   // a\ソ.: the end loses it too
        {"a\\\x83\x5C\\", "a\\\x83\x5C\\"},
    };
    for (const CASE& c : japanese) EXPECT_EQ(WindowsNormalisedPath(c.path, k932), c.normalised) << '"' << c.path << '"';
}

}  // namespace
