// One table of names through the path functions of the launcher and the tool
// on code page 932, in the process's own code page (natively the tests named
// */Japanese run with POSIX_LAYER_ANSI_CODE_PAGE=932): characters whose second
// byte is "\" (ソ 83 5C, 表 95 5C, 能 94 5C, 十 8F 5C) or "|" (ポ 83 7C), names
// ending in one, dots and blanks after one, long names counted in characters.
// The walk itself is tabled on 932 and 936 in src/util/ansi_path_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "core/locations.h"
#include "names/windows_names.h"
#include "platform/platform.h"
#include "update/file_move.h"
#include "update/staged_entry.h"
#include "util/ansi_path.h"
#include "util/code_page.h"

namespace {

struct CHARACTER {
    const char* utf8;
    const char* ansi;  // in code page 932
};
const CHARACTER kCharacters[] = {
    {"\xE3\x82\xBD", "\x83\x5C"},  // ソ
    {"\xE8\xA1\xA8", "\x95\x5C"},  // 表
    {"\xE8\x83\xBD", "\x94\x5C"},  // 能
    {"\xE5\x8D\x81", "\x8F\x5C"},  // 十
    {"\xE3\x83\x9D", "\x83\x7C"},  // ポ
};

class PathFunctionsOnCodePage : public ::testing::TestWithParam<UINT> {};

TEST_P(PathFunctionsOnCodePage, CutNoCharacter) {
    if (GetACP() != GetParam()) GTEST_SKIP() << "runs on code page " << GetParam() << ", given to the tests named */Japanese";
    for (const CHARACTER& c : kCharacters) {
        const std::string n = c.ansi;
        const UTF8_TEXT u(c.utf8);
        SCOPED_TRACE(c.utf8);
        // The run cycle's install folder, of a launcher named so or in a folder so named.
        EXPECT_EQ(std::string(InstallFolderOf(ANSI_TEXT("C:\\x\\" + n + "\\" + n + ".exe"))), "C:\\x\\" + n + "\\");
        EXPECT_EQ(std::string(InstallFolderOf(ANSI_TEXT("C:\\x" + n))), "C:\\");
        // A target's names: its folder and the staged name, converted once.
        const STAGED_ENTRY entry = StagedEntryOf(ANSI_TEXT("C:\\s"), ANSI_TEXT("C:\\d\\"), u + "/" + u + u + ".txt");
        EXPECT_TRUE(entry.heldByTheCodePage);
        EXPECT_EQ(std::string(entry.destinationFolder), "C:\\d\\" + n + "\\");
        EXPECT_EQ(std::string(entry.stagedName), n + "$" + n + n + ".txt");
        EXPECT_EQ(std::string(entry.source), "C:\\s\\" + n + "$" + n + n + ".txt");
        const STAGED_ENTRY ending = StagedEntryOf(ANSI_TEXT("C:\\s"), ANSI_TEXT("C:\\d\\"), UTF8_TEXT("f/") + u);
        EXPECT_EQ(std::string(ending.destinationFolder), "C:\\d\\f\\");
        // Folders of the way: dots and blanks after such a character.
        EXPECT_FALSE(HoldsAnAmbiguousFolder(ANSI_TEXT(n + "\\x")));
        EXPECT_FALSE(HoldsAnAmbiguousFolder(ANSI_TEXT(n + ".\\x")));
        EXPECT_TRUE(HoldsAnAmbiguousFolder(ANSI_TEXT(n + "..\\x")));
        EXPECT_TRUE(HoldsAnAmbiguousFolder(ANSI_TEXT(n + " \\x")));
        EXPECT_TRUE(HoldsAnAmbiguousFolder(ANSI_TEXT("a\\" + n + "...\\x")));
        // Names a listing gives, judged by character.
        EXPECT_EQ(NameFaultOf(n, AnsiLeadBytes()), NAME_FAULT::NONE);
        EXPECT_EQ(NameFaultOf(n + ".", AnsiLeadBytes()), NAME_FAULT::TRAILING_DOT_OR_BLANK);
        EXPECT_EQ(NameFaultOf(n + " ", AnsiLeadBytes()), NAME_FAULT::TRAILING_DOT_OR_BLANK);
        EXPECT_FALSE(IsImpossibleListedName(n, AnsiLeadBytes()));
        // A copy's temporary lies beside the destination, in its folder.
        const std::string temporary = TemporaryNameFor(ANSI_TEXT("C:\\d\\" + n + "\\" + n));
        EXPECT_EQ(temporary.substr(0, temporary.size() - 16), "C:\\d\\" + n + "\\");
        EXPECT_TRUE(IsTemporaryName(ANSI_TEXT(temporary.substr(temporary.size() - 16))));
        // Long names count their characters.
        std::string longName;
        for (int i = 0; i < 130; ++i) longName += n;
        EXPECT_EQ(SystemLengthOf("C:\\" + longName), 133u);
        // Back to the manifest's text through the one conversion.
        UTF8_TEXT back;
        EXPECT_TRUE(FromAnsiCodePage(ANSI_TEXT(n + "\\" + n), back));
        EXPECT_EQ(back, u + "\\" + u);
    }
}
INSTANTIATE_TEST_SUITE_P(DoubleByte, PathFunctionsOnCodePage, ::testing::Values(932u),
                         [](const ::testing::TestParamInfo<UINT>&) { return std::string("Japanese"); });

}  // namespace
