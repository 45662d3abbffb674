#include "util/ansi_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The double-byte code pages whose characters may end in "\" or "|": in a case
// "#" stands for a character whose second byte is "\" (ソ, 83 5C in 932; 乗,
// 81 5C in 936) and "@" for one whose second byte is "|" (ポ, 83 7C; 亅, 81 7C).
struct PAGE {
    const char* name;
    LEAD_BYTES lead;
    const char* backslashEnding;
    const char* pipeEnding;
};
const PAGE kPages[] = {
    {"932", LEAD_BYTES::Where([](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }),
     "\x83\x5C", "\x83\x7C"},
    {"936", LEAD_BYTES::Where([](unsigned char b) { return b >= 0x81 && b <= 0xFE; }), "\x81\x5C", "\x81\x7C"},
};

std::string OnPage(const PAGE& page, const std::string& pattern) {
    std::string text;
    for (const char c : pattern) text += c == '#' ? page.backslashEnding : c == '@' ? page.pipeEnding : std::string(1, c);
    return text;
}

struct PATH_CASE {
    const char* path;
    std::vector<const char*> components;  // as EachComponent visits them
    const char* folder;                   // FolderOf
    const char* parent;                   // ParentOf
    const char* last;                     // LastComponentOf
    bool endsInSeparator;
    const char* withoutFinal;             // WithoutFinalSeparators
    std::size_t characters;
};

const PATH_CASE kPaths[] = {
    // A name ending in such a character: no separator at its end.
    {"C:\\d\\#", {"C:", "d", "#"}, "C:\\d\\", "C:\\d\\", "#", false, "C:\\d\\#", 6},
    {"C:\\#\\", {"C:", "#"}, "C:\\#\\", "C:\\", "", true, "C:\\#", 5},
    {"#\\#", {"#", "#"}, "#\\", "#\\", "#", false, "#\\#", 3},
    {"##", {"##"}, "", "", "##", false, "##", 2},
    {"a#\\b@", {"a#", "b@"}, "a#\\", "a#\\", "b@", false, "a#\\b@", 5},
    // Dots and blanks after one: "#." is a name of two characters, "#.." of three.
    {"d\\#.\\#..\\# \\x", {"d", "#.", "#..", "# ", "x"}, "d\\#.\\#..\\# \\", "d\\#.\\#..\\# \\", "x", false,
     "d\\#.\\#..\\# \\x", 13},
    {"d\\#. \\", {"d", "#. "}, "d\\#. \\", "d\\", "", true, "d\\#. ", 6},
    // Roots keep the separator that names them.
    {"\\", {""}, "\\", "", "", true, "\\", 1},
    {"C:\\", {"C:"}, "C:\\", "", "", true, "C:\\", 3},
    {"a\\\\", {"a", ""}, "a\\\\", "", "", true, "a", 3},
};

TEST(AnsiPath, WalksByCharactersOnEachDoubleBytePage) {
    for (const PAGE& page : kPages) {
        for (const PATH_CASE& c : kPaths) {
            const ANSI_TEXT path(OnPage(page, c.path));
            SCOPED_TRACE(std::string(page.name) + " " + c.path);
            std::vector<std::string> components;
            EachComponent(path, 0, [&](std::size_t start, std::size_t end) { components.push_back(path.substr(start, end - start)); },
                          page.lead);
            std::vector<std::string> expected;
            for (const char* component : c.components) expected.push_back(OnPage(page, component));
            EXPECT_EQ(components, expected);
            EXPECT_EQ(std::string(FolderOf(path, page.lead)), OnPage(page, c.folder));
            EXPECT_EQ(std::string(ParentOf(path, page.lead)), OnPage(page, c.parent));
            EXPECT_EQ(std::string(LastComponentOf(path, page.lead)), OnPage(page, c.last));
            EXPECT_EQ(EndsInSeparator(path, page.lead), c.endsInSeparator);
            EXPECT_EQ(std::string(WithoutFinalSeparators(path, page.lead)), OnPage(page, c.withoutFinal));
            EXPECT_EQ(std::string(WithFinalSeparator(path, page.lead)),
                      c.endsInSeparator ? std::string(path) : path + "\\");
            EXPECT_EQ(CharacterCount(path, page.lead), c.characters);
        }
    }
}

// Bytewise, as on UTF-8 and the single-byte pages, every "\" is a separator.
TEST(AnsiPath, WalksByBytesWithoutLeadBytes) {
    const ANSI_TEXT path("C:\\d\\\x83\x5C");
    EXPECT_TRUE(EndsInSeparator(path, LEAD_BYTES()));
    EXPECT_EQ(std::string(ParentOf(path, LEAD_BYTES())), "C:\\d\\");
    EXPECT_EQ(std::string(FolderOf(path, LEAD_BYTES())), std::string(path));
    EXPECT_EQ(CharacterCount(path, LEAD_BYTES()), 7u);
}

// A long name counts its characters, not its bytes: 130 characters of two bytes.
TEST(AnsiPath, CountsALongNameInCharacters) {
    for (const PAGE& page : kPages) {
        std::string name;
        for (int i = 0; i < 130; ++i) name += "#";
        const ANSI_TEXT path(OnPage(page, "C:\\" + name + "\\x"));
        EXPECT_EQ(path.size(), 3u + 260u + 2u) << page.name;
        EXPECT_EQ(CharacterCount(path, page.lead), 3u + 130u + 2u) << page.name;
    }
}

}  // namespace
