// The launcher end to end where the POSIX layer must answer as Windows does:
// characters that a code page converts one way only, names listed by their best
// fit, and units that Windows does not upper-case. Each case runs on both
// builds and gives the same result on each (the native build through the
// layer, under wine with the legacy copy for the legacy code pages).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/exit_codes.h"
#include "support/code_page.h"
#include "support/installed_app.h"

namespace {

// The nine characters that the C library's CP932 converts one way only: ¥ to
// "\", ‾ to "~", and ¢ £ ¬ 〜 − ‖ — to codes that read back as others. Code
// page 1252 holds five of them.
struct ONE_WAY {
    std::string utf8;
    bool on1252;
};
const ONE_WAY kOneWay[] = {
    {"\xC2\xA5", true},      {"\xE2\x80\xBE", false}, {"\xC2\xA2", true},
    {"\xC2\xA3", true},      {"\xC2\xAC", true},      {"\xE3\x80\x9C", false},
    {"\xE2\x88\x92", false}, {"\xE2\x80\x96", false}, {"\xE2\x80\x94", true},
};
const std::string kYen = kOneWay[0].utf8;

bool Holds(CODE_PAGE page, const ONE_WAY& c) {
    return page == CODE_PAGE::UTF8 || (page == CODE_PAGE::WESTERN && c.on1252);
}

TREE DataTreeAfterRun(const INSTALLED_APP& app) {
    TREE tree = TreeOf(app.Data());
    tree.erase("host-log.txt");
    tree.erase("host-plan.txt");
    return tree;
}

class AnswersOnCodePage : public ::testing::TestWithParam<CODE_PAGE> {};

// A target holding one of the nine is outside the code page where the page
// lacks the character, as Windows refuses it: "..¥x.txt" read as "..\x.txt" at
// 932 would take "Local Store\x.txt" from beside the staging folder into the
// install folder. Where the page holds the character it is a name like any other.
TEST_P(AnswersOnCodePage, TargetsThatDoNotReadBackAreOutsideTheCodePage) {
    const CODE_PAGE page = GetParam();
    INSTALLED_APP app;
    WriteBytes(app.LocalStore() / "x.txt", "store");
    std::vector<std::string> targets;
    TREE expected = TreeOf(app.Data());
    std::vector<std::string> lines;
    for (const ONE_WAY& c : kOneWay) {
        const std::string target = c.utf8 == kYen ? ".." + kYen + "x.txt" : "a" + c.utf8 + ".txt";
        targets.push_back(target);
        WriteBytes(app.StagingFolder() / fs::u8path(target), "new " + target);
        if (Holds(page, c)) expected[target] = "new " + target;
        lines.push_back((Holds(page, c) ? "moved 0 " : "outside-the-code-page 0 ") + target + "\n");
    }
    WriteBytes(app.Manifest(), ManifestOf(targets));
    WriteBytes(app.RestartMarker(), "1");

    EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
    EXPECT_EQ(DataTreeAfterRun(app), expected) << NameOf(page);
    EXPECT_EQ(ReadBytes(app.LocalStore() / "x.txt"), "store") << NameOf(page);
    EXPECT_FALSE(fs::exists(app.Install() / "x.txt")) << NameOf(page);
    const std::string record = ReadBytes(app.LocalStore() / "update.log").value_or("");
    for (const std::string& line : lines)
        EXPECT_NE(record.find(line), std::string::npos) << NameOf(page) << ": " << line << record;
}

// An id "..¥victim" names its own per-user folder where the code page holds ¥;
// at 932, which refuses it as Windows does, its folder (which stands) is reached
// by its short name where the volume keeps one (wine), and natively, where it
// keeps none, the launcher says so and starts nothing. Read as "..\victim" it
// would consume the marker of the application whose folder stands beside the
// AppData root and apply that application's update.
TEST_P(AnswersOnCodePage, AnIdThatDoesNotReadBackNeverNamesAnotherFolder) {
    const CODE_PAGE page = GetParam();
    TEMP_FOLDER users;
    const std::string victim = UniqueName("victim");
    INSTALLED_APP app(".." + kYen + victim, "app", fs::temp_directory_path(), users.Path());
    const fs::path victimStore = app.AppDataRoot().parent_path() / victim / "Local Store";
    WriteBytes(victimStore / "restart", "1");
    WriteBytes(victimStore / "update" / "a.txt", "victim's");
    WriteBytes(victimStore / "update" / "config.xml", ManifestOf({"a.txt"}));
    const TREE victimBefore = TreeOf(victimStore);
    WriteBytes(app.RestartMarker(), "1");
    WriteBytes(app.Manifest(), ManifestOf({}));
    const bool reached = page != CODE_PAGE::JAPANESE || kOnWindows;

    EXPECT_EQ(RunOn(page, app), ExitStatusOf(reached ? EXIT_DONE : EXIT_UNUSABLE_FOLDER_NAME)) << NameOf(page);
    EXPECT_EQ(app.Launches(), reached ? 2 : 0) << NameOf(page);
    EXPECT_EQ(fs::exists(app.RestartMarker()), !reached) << NameOf(page);
    EXPECT_EQ(TreeOf(victimStore), victimBefore) << NameOf(page);
    EXPECT_FALSE(fs::exists(app.Data() / "a.txt")) << NameOf(page);
}

// A staged file no entry names goes with the staging folder where its listed
// name reaches it: on UTF-8 as it is; on 1252 "é" as itself and "Ƒ" as its best
// fit "ƒ", the same name but for case; at 932 "é" is listed as "e" and "Ƒ" and
// "ā" as "?", which name no such file, so they stay, and the folder with them.
TEST_P(AnswersOnCodePage, AStagedFileGoesWhereItsListedNameReachesIt) {
    const CODE_PAGE page = GetParam();
    struct CASE {
        std::string name;
        bool goesOn1252, goesOn932;
    } const cases[] = {
        {"\xC6\x91", true, false},  // Ƒ
        {"\xC3\xA9", true, false},  // é
        {"\xC4\x81", false, false}, // ā, listed as "a" on 1252
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        WriteBytes(app.StagingFolder() / fs::u8path(c.name), "left over");
        WriteBytes(app.StagingFolder() / "plain.txt", "new");
        WriteBytes(app.Manifest(), ManifestOf({"plain.txt"}));
        const bool goes = page == CODE_PAGE::UTF8 || (page == CODE_PAGE::WESTERN ? c.goesOn1252 : c.goesOn932);

        EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page) << " " << c.name;
        EXPECT_EQ(ReadBytes(app.Data() / "plain.txt"), "new") << NameOf(page) << " " << c.name;
        EXPECT_EQ(fs::exists(app.StagingFolder()), !goes) << NameOf(page) << " " << c.name;
        if (!goes) EXPECT_EQ(TreeOf(app.StagingFolder()), (TREE{{c.name, "left over"}})) << NameOf(page) << " " << c.name;
    }
}

// Windows upper-cases a unit only where the result lower-cases back to it: "µ"
// (the micro sign), "ı", "ſ", "ς" and "ǅ" are names of their own beside "Μ",
// "I", "S", "Σ" and "Ǆ", while the Greek "μ" and "é" are one name with their
// capitals. A target stands beside such a name, or replaces its one name.
TEST(NamesFoldAsWindows, AUnitThatDoesNotLowerCaseBackIsANameOfItsOwn) {
    struct CASE {
        std::string standing, target;
        bool one;
    } const cases[] = {
        {"\xC2\xB5.txt", "\xCE\x9C.txt", false},  // µ, Μ
        {"\xC4\xB1.txt", "I.txt", false},         // ı
        {"\xC5\xBF.txt", "S.txt", false},         // ſ
        {"\xCF\x82.txt", "\xCE\xA3.txt", false},  // ς, Σ
        {"\xC7\x85.txt", "\xC7\x84.txt", false},  // ǅ, Ǆ
        {"\xCE\xBC.txt", "\xCE\x9C.txt", true},   // μ, Μ
        {"\xC3\xA9.txt", "\xC3\x89.txt", true},   // é, É
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        WriteBytes(app.Data() / fs::u8path(c.standing), "old");
        WriteBytes(app.StagingFolder() / fs::u8path(c.target), "new");
        WriteBytes(app.Manifest(), ManifestOf({c.target}));
        TREE expected = TreeOf(app.Data());
        if (c.one) {
            expected.erase(c.standing);
            EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.target;
            // Replaced: one file of the two names, whichever case it keeps.
            TREE after = DataTreeAfterRun(app);
            const std::size_t found = after.count(c.standing) + after.count(c.target);
            EXPECT_EQ(found, 1u) << c.target;
            after.erase(c.standing);
            after.erase(c.target);
            EXPECT_EQ(after, expected) << c.target;
            const std::string bytes = ReadBytes(app.Data() / fs::u8path(c.target)).value_or(
                ReadBytes(app.Data() / fs::u8path(c.standing)).value_or(""));
            EXPECT_EQ(bytes, "new") << c.target;
        } else {
            expected[c.target] = "new";
            EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.target;
            EXPECT_EQ(DataTreeAfterRun(app), expected) << c.target;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LegacyCodePage, AnswersOnCodePage, ::testing::ValuesIn(kCodePages), CodePageTestName);

}  // namespace
