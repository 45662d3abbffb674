// Paths walked by characters end to end, on the code pages a legacy Windows
// gives (support/code_page.h): in 932 the second byte of ソ (83 5C), 表 (95 5C),
// 能 (94 5C) and 十 (8F 5C) is "\", and the launcher cuts no such character.
// Each case runs where the code page holds its characters (UTF-8 beside it).
#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "names/windows_names.h"
#include "support/code_page.h"
#include "support/installed_app.h"
#include "update/staged_update.h"
#include "update/update_record.h"
#include "util/text.h"
#include "xml/xml.h"

namespace {

const std::string kSo = "\xE3\x82\xBD";                          // ソ
const std::string kFunction = "\xE6\xA9\x9F\xE8\x83\xBD";         // 機能, 8B 40 94 5C
const std::string kList = "\xE4\xB8\x80\xE8\xA6\xA7\xE8\xA1\xA8";  // 一覧表, 88 EA 97 97 95 5C
const std::string kTable = "\xE8\xA1\xA8";                        // 表
const std::string kDisplay = "\xE8\xA1\xA8\xE7\xA4\xBA";          // 表示, 95 5C 8E A6
const std::string kAccented = "donn\xC3\xA9" "es";                // données

bool Japanese(const std::string& text) { return text.find('\xE3') != std::string::npos || text.find('\xE4') != std::string::npos ||
                                                 text.find('\xE6') != std::string::npos || text.find('\xE8') != std::string::npos; }
bool Holds(CODE_PAGE page, const std::string& text) {
    const bool latin = text.find('\xC3') != std::string::npos;
    return page == CODE_PAGE::UTF8 || (page == CODE_PAGE::JAPANESE ? !latin : !Japanese(text));
}

std::string RecordOf(const std::vector<std::string>& lines, int moved, int skipped, bool restart) {
    std::string record = "launcher-update-record 3\nstep 1 per-file\n";
    for (const std::string& line : lines) record += line + "\n";
    return record + "end moved=" + std::to_string(moved) + " removed=0 kept=0 skipped=" + std::to_string(skipped) +
           " restart=" + (restart ? "yes" : "no") + "\n";
}

// A name the system would trim ("ソ.", "表示 "), made as it stands: natively by
// its POSIX name, under wine through the verbatim form, which is not trimmed.
void WriteUntrimmed(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    if (!kOnWindows) {
        WriteBytes(folder / fs::u8path(name), bytes);
        return;
    }
    const std::string path = "\\\\?\\" + std::string(LauncherPath(folder)) + "\\" + name;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

class WalksOnCodePage : public ::testing::TestWithParam<CODE_PAGE> {};

// A staged folder whose name ends in such a character (d$機能, d$一覧表) is
// listed as a folder of its own, no link in it: it arrives whole.
TEST_P(WalksOnCodePage, AStagedFolderEndingInASecondByteBackslashArrives) {
    const CODE_PAGE page = GetParam();
    INSTALLED_APP app;
    const std::vector<std::string> targets = {"d/" + kFunction, "d/" + kList};
    for (const std::string& target : targets)
        WriteBytes(app.StagingFolder() / fs::u8path("d$" + target.substr(2)) / "x.txt", "in " + target);
    WriteBytes(app.Manifest(), ManifestOf(targets));
    WriteBytes(app.RestartMarker(), "1");
    EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
    std::vector<std::string> lines;
    int moved = 0;
    for (const std::string& target : targets) {
        const bool held = Holds(page, target);
        lines.push_back((held ? "moved 0 " : "outside-the-code-page 0 ") + target);
        moved += held;
        if (held) {
            EXPECT_EQ(ReadBytes(app.Data() / fs::u8path(target) / "x.txt"), "in " + target) << NameOf(page);
        }
    }
    EXPECT_EQ(ReadBytes(app.LocalStore() / "update.log"),
              RecordOf(lines, moved, static_cast<int>(targets.size()) - moved, true))
        << NameOf(page);
}

// "ソ.." and "表..." as folders of the way end in dots after such a character:
// Windows reads them as "ソ." and "表.." inside a path and as "ソ" at its end, so
// they are ambiguous-folder-name, and no folder "ソ." is made. On 1252 the
// names' own bytes end in the dots as well: the verdict comes before the code page's.
TEST_P(WalksOnCodePage, DotsAfterASecondByteBackslashMakeAnAmbiguousFolder) {
    const CODE_PAGE page = GetParam();
    INSTALLED_APP app;
    const std::vector<std::string> targets = {kSo + "../x.txt", kTable + ".../b.txt"};
    for (const std::string& target : targets) {
        std::string staged = target;
        for (char& c : staged)
            if (c == '/') c = '$';
        WriteBytes(app.StagingFolder() / fs::u8path(staged), "new");
    }
    WriteBytes(app.Manifest(), ManifestOf(targets));
    const TREE before = TreeOf(app.Data());
    EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
    std::vector<std::string> lines;
    for (const std::string& target : targets) lines.push_back("ambiguous-folder-name 0 " + target);
    EXPECT_EQ(ReadBytes(app.LocalStore() / "update.log"), RecordOf(lines, 0, 2, false)) << NameOf(page);
    TREE after = TreeOf(app.Data());
    after.erase("host-log.txt");
    after.erase("host-plan.txt");
    TREE expected = before;
    expected.erase("host-log.txt");
    expected.erase("host-plan.txt");
    EXPECT_EQ(after, expected) << NameOf(page);
}

// Leftovers no entry names, whose names end in a dot or a blank after such a
// character ("ソ.", "表示 "), are reached by their verbatim form and go with the
// staging folder.
TEST_P(WalksOnCodePage, ALeftoverEndingInADotOrBlankAfterASecondByteBackslashGoes) {
    const CODE_PAGE page = GetParam();
    if (page == CODE_PAGE::WESTERN) GTEST_SKIP() << "1252 lacks the characters: such a listed name is never acted on";
    INSTALLED_APP app;
    WriteUntrimmed(app.StagingFolder(), kSo + ".", "left over");
    WriteUntrimmed(app.StagingFolder(), kDisplay + " ", "left over");
    WriteBytes(app.StagingFolder() / "plain.txt", "new");
    WriteBytes(app.Manifest(), ManifestOf({"plain.txt"}));
    EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
    EXPECT_EQ(ReadBytes(app.Data() / "plain.txt"), "new") << NameOf(page);
    EXPECT_FALSE(fs::exists(app.StagingFolder())) << NameOf(page);
}

// A leftover whose path has 257 to 259 characters, though more bytes on a
// double-byte code page (ソ counts one), is within the plain path's limit and
// goes: the verbatim form would push it past.
TEST_P(WalksOnCodePage, ALeftoverOfUpTo259CharactersGoesWhateverItsBytes) {
    const CODE_PAGE page = GetParam();
    if (page == CODE_PAGE::WESTERN) GTEST_SKIP() << "1252 lacks the characters: such a listed name is never acted on";
    for (const std::size_t characters : {257u, 258u, 259u}) {
        INSTALLED_APP app;
        const std::size_t folder = LauncherPath(app.StagingFolder()).size() + 1;
        ASSERT_LT(folder + 8, characters);
        const std::string name = kSo + kSo + kSo + kSo + std::string(characters - folder - 4, 'x');
        WriteBytes(app.StagingFolder() / fs::u8path(name), "left over");
        WriteBytes(app.StagingFolder() / "plain.txt", "new");
        WriteBytes(app.Manifest(), ManifestOf({"plain.txt"}));
        EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page) << " " << characters;
        EXPECT_EQ(ReadBytes(app.Data() / "plain.txt"), "new") << NameOf(page) << " " << characters;
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << NameOf(page) << " " << characters;
    }
}

// A torn copy's temporary in a folder of characters beyond ASCII (data/表示 at
// 932, data/données at 1252): the copy record names it in the code page, and the
// next step deletes it, then the record.
TEST_P(WalksOnCodePage, ATornCopyInAFolderBeyondAsciiIsDeleted) {
    const CODE_PAGE page = GetParam();
    for (const std::string& folder : {kDisplay, kAccented}) {
        if (!Holds(page, folder) || page == CODE_PAGE::UTF8) continue;
        INSTALLED_APP app;
        const std::string ansiFolder = folder == kDisplay ? std::string("\x95\x5C\x8E\xA6") : std::string("donn\xE9" "es");
        const std::string temporary = "~upd0123abcd.tmp";
        WriteBytes(app.Data() / fs::u8path(folder) / temporary, "half a copy");
        WriteBytes(app.StagingFolder() / "~copying", std::string(LauncherPath(app.Data())) + "\\" + ansiFolder + "\\" + temporary);
        WriteBytes(app.StagingFolder() / "plain.txt", "new");
        WriteBytes(app.Manifest(), ManifestOf({"plain.txt"}));
        EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
        EXPECT_FALSE(fs::exists(app.Data() / fs::u8path(folder) / temporary)) << NameOf(page);
        EXPECT_TRUE(fs::exists(app.Data() / fs::u8path(folder))) << NameOf(page);
        EXPECT_EQ(ReadBytes(app.Data() / "plain.txt"), "new") << NameOf(page);
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << NameOf(page);
    }
}

INSTANTIATE_TEST_SUITE_P(LegacyCodePage, WalksOnCodePage, ::testing::ValuesIn(kCodePages), CodePageTestName);

// CreateDirectoryA makes no folder whose path passes 247 characters (its limit
// of 248 holds the terminating zero): a missing folder of 248 to 259 characters
// is beyond-the-path-limit before any folder is made; one of 247 is made.
TEST(NewFolderLimit, AFolderToMakePastCreateDirectorysLimitIsJudgedBeforeAnyIsMade) {
    for (const std::size_t length : {247u, 248u, 253u, 259u}) {
        // The install lies deep, the staged name stays short.
        INSTALLED_APP app(UniqueName("app"), std::string(150, 'i'));
        XML xml;
        UPDATE_RECORD record;
        const std::size_t data = LauncherPath(app.Data()).size() + 1;
        ASSERT_LT(data + 10, length);
        // data\a\<b...>: the deepest folder, missing with its parent, has length characters.
        const std::string target = "a/" + std::string(length - data - 2, 'b') + "/f.txt";
        std::string staged = target;
        for (char& c : staged)
            if (c == '/') c = '$';
        ASSERT_LE(LauncherPath(app.StagingFolder() / staged).size(), kLongestShortPath);
        WriteBytes(app.StagingFolder() / staged, "f");
        WriteBytes(app.Manifest(), ManifestOf({target}));
        ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
        const bool makes = length <= kLongestNewFolder;
        EXPECT_EQ(fs::exists(app.Data() / "a"), makes) << length;
        EXPECT_EQ(ReadBytes(app.Data() / target), makes ? std::optional<std::string>("f") : std::nullopt) << length;
        const std::string text = record.Text(false);
        EXPECT_NE(text.find((makes ? "moved 0 " : "beyond-the-path-limit 0 ") + target), std::string::npos) << text;
    }
}

}  // namespace
