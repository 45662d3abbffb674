// The launcher on a legacy ANSI code page, as Windows before 10 version 1903
// runs it (it ignores the manifest's UTF-8 element): 1252 and the double-byte
// 932, whose characters may end in a byte that reads as "\" or "|". The UTF-8
// launcher runs over the same trees beside it (support/code_page.h).
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core/exit_codes.h"
#include "core/short_paths.h"
#include "support/call_trace.h"
#include "support/code_page.h"
#include "support/installed_app.h"
#include "support/unreplaceable.h"

namespace {

// U+FF0E FULLWIDTH FULL STOP and U+FF3C FULLWIDTH REVERSE SOLIDUS, which the
// legacy code page's best-fit table turns into "." and "\".
const std::string kDot = "\xEF\xBC\x8E", kBackslash = "\xEF\xBC\xBC";

// In code page 932 the second byte of ソ (83 5C), 表 (95 5C) and 予 (97 5C) is
// "\", that of ポ (83 7C) "|". Code page 1252 holds none of them, but é.
const std::string kSoftware = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88";  // ソフト
const std::string kSo = "\xE3\x82\xBD";                                // ソ
const std::string kDisplay = "\xE8\xA1\xA8\xE7\xA4\xBA";               // 表示
const std::string kPop = "\xE3\x83\x9D\xE3\x83\x83\xE3\x83\x97";       // ポップ
const std::string kPlan = "\xE4\xBA\x88\xE5\xAE\x9A";                  // 予定
const std::string kPack = "\xE3\x83\x91\xE3\x83\x83\xE3\x82\xAF";      // パック
const std::string kAccented = "donn\xC3\xA9" "es";                     // données

bool Holds(CODE_PAGE page, const std::string& text) {
    const bool japanese = text.find('\xE3') != std::string::npos || text.find('\xE4') != std::string::npos ||
                          text.find('\xE8') != std::string::npos;
    const bool latin = text.find('\xC3') != std::string::npos;
    return page == CODE_PAGE::UTF8 || (page == CODE_PAGE::JAPANESE ? !latin : !japanese);
}

TREE DataTreeAfterRun(const INSTALLED_APP& app) {
    TREE tree = TreeOf(app.Data());
    tree.erase("host-log.txt");
    tree.erase("host-plan.txt");
    return tree;
}

// A run of app's launcher on the code page: its exit status, and natively the
// texts of the message boxes it showed (the layer's trace; without a display
// wine's boxes return at once, and are told by what the run did instead).
struct SEEN_RUN {
    DWORD exitCode;
    std::vector<std::string> boxes;
};

SEEN_RUN RunSeen(CODE_PAGE page, const INSTALLED_APP& app) {
    if (kOnWindows) return {RunOn(page, app), {}};
    CALL_TRACE trace({"MessageBoxA"});
    DWORD thread = 0;
    const DWORD exitCode = RunOn(page, app, &thread);
    std::vector<std::string> boxes;
    for (const SYSTEM_CALL& call : trace.CallsOf(thread)) boxes.push_back(call.arguments.at(1));
    return {exitCode, boxes};
}

// What a run that could not reach a folder shows: the one box, quoted as the trace gives it.
const std::vector<std::string> kUnusableFolderBox = {std::string("\"") + kUnusableFolderName + "\""};

// A staging-folder name that a legacy listing gives as "..\..\..\<name>": from
// the staging folder, the AppData root's <name>. It is never acted on.
TEST(LegacyCodePage, AListedNameThatReadsAsAPathIsNeverFollowed) {
    for (const CODE_PAGE page : {CODE_PAGE::UTF8, CODE_PAGE::WESTERN}) {
        INSTALLED_APP app;
        const std::string victimFile = UniqueName("victim-file"), victimFolder = UniqueName("victim-folder");
        const std::string up = kDot + kDot + kBackslash + kDot + kDot + kBackslash + kDot + kDot + kBackslash;
        WriteBytes(app.AppDataRoot() / victimFile, "keep");
        WriteBytes(app.AppDataRoot() / victimFolder / "inside.txt", "keep");
        WriteBytes(app.StagingFolder() / fs::u8path(up + victimFile), "staged");
        WriteBytes(app.StagingFolder() / fs::u8path(up + victimFolder) / "inside.txt", "staged");
        WriteBytes(app.StagingFolder() / "a.txt", "new");
        WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
        WriteBytes(app.RestartMarker(), "1");

        EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "new") << NameOf(page);
        EXPECT_EQ(ReadBytes(app.AppDataRoot() / victimFile), "keep") << NameOf(page);
        EXPECT_EQ(ReadBytes(app.AppDataRoot() / victimFolder / "inside.txt"), "keep") << NameOf(page);
        // The UTF-8 launcher reads the names as they are and removes them; the
        // legacy one leaves them, and so the staging folder, in place.
        EXPECT_EQ(fs::exists(app.StagingFolder() / fs::u8path(up + victimFile)), page != CODE_PAGE::UTF8) << NameOf(page);
        EXPECT_EQ(fs::exists(app.StagingFolder()), page != CODE_PAGE::UTF8) << NameOf(page);
        RemoveTreeForcibly(app.AppDataRoot() / victimFile);
        RemoveTreeForcibly(app.AppDataRoot() / victimFolder);
    }
}

// A launcher renamed with a character whose second byte is "\": its install
// folder ends at the last backslash that is a character of its own.
// Each test below runs once per code page (natively all in one environment;
// under wine the Japanese ones under the Japanese Unix locale, see tests/CMakeLists.txt).
class OnCodePage : public ::testing::TestWithParam<CODE_PAGE> {};
class OnDoubleByteCodePage : public ::testing::TestWithParam<CODE_PAGE> {};

TEST_P(OnDoubleByteCodePage, ALauncherNamedWithADoubleByteCharacterFindsItsInstall) {
    {
        const CODE_PAGE page = GetParam();
        INSTALLED_APP app;
        const ON_CODE_PAGE on(page, app);
        const fs::path renamed = app.Install() / fs::u8path(kSoftware + kExeSuffix);
        fs::copy_file(app.Install() / kLauncherProgram, renamed);
        WriteBytes(app.Data() / "host-plan.txt", "");
        EXPECT_EQ(RunProgram(renamed), ExitStatusOf(EXIT_DONE)) << NameOf(page);
        EXPECT_EQ(app.Launches(), 1) << NameOf(page);
    }
}

// Targets in characters of two bytes, ending in "\" or "|": in folders made
// for them (表示 and 予定 below it), a file whose name ends in such a byte (ソ), a staged folder
// holding such a name (パック), and a file no entry names (予定.txt), which the
// staging folder's removal takes with it. Each is applied where the code page
// holds its characters, and skipped where it does not; the record gives the
// targets as the manifest did.
TEST_P(OnCodePage, TargetsAreAppliedWhereTheCodePageHoldsThem) {
    const std::vector<std::string> targets = {kDisplay + "/" + kPlan + "/" + kSoftware + ".txt", kSo, kPop + ".txt", kPack,
                                              kAccented + "/x.txt", "plain.txt"};
    {
        const CODE_PAGE page = GetParam();
        INSTALLED_APP app;
        std::map<std::string, std::string> stagedNames;  // of each target staged as a file
        for (const std::string& target : targets) {
            if (target == kPack) continue;
            std::string staged = target;
            for (char& c : staged)
                if (c == '/') c = '$';
            WriteBytes(app.StagingFolder() / fs::u8path(staged), "new " + target);
            stagedNames[target] = staged;
        }
        WriteBytes(app.StagingFolder() / fs::u8path(kPack) / fs::u8path(kDisplay + ".txt"), "packed");
        WriteBytes(app.StagingFolder() / fs::u8path(kPlan + ".txt"), "left over");
        WriteBytes(app.Manifest(), ManifestOf(targets));
        WriteBytes(app.RestartMarker(), "1");
        TREE expected = TreeOf(app.Data());

        EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
        EXPECT_EQ(app.Launches(), 2) << NameOf(page);
        std::string record = "launcher-update-record 3\nstep 1 per-file\n";
        int moved = 0;
        for (const std::string& target : targets) {
            const bool held = Holds(page, target);
            record += (held ? "moved 0 " : "outside-the-code-page 0 ") + target + "\n";
            if (!held) continue;
            ++moved;
            if (target == kPack) {
                expected[kPack] = "<folder>";
                expected[kPack + "/" + kDisplay + ".txt"] = "packed";
                continue;
            }
            for (std::size_t slash = target.find('/'); slash != std::string::npos; slash = target.find('/', slash + 1))
                expected[target.substr(0, slash)] = "<folder>";
            expected[target] = "new " + target;
        }
        record += "end moved=" + std::to_string(moved) + " removed=0 kept=0 skipped=" + std::to_string(targets.size() - moved) +
                  " restart=yes\n";
        EXPECT_EQ(DataTreeAfterRun(app), expected) << NameOf(page);
        EXPECT_EQ(ReadBytes(app.LocalStore() / "update.log"), record) << NameOf(page);
        // Where the code page lacks a character, a listing gives its best fit or
        // "?" for it ("données" as "donnees" at 932): a name that reaches no
        // staged file, so it stays with its folder.
        // Every other staged file is gone, moved or removed.
        TREE left;
        for (const auto& [target, staged] : stagedNames)
            if (!Holds(page, target)) left[staged] = "new " + target;
        if (!Holds(page, kPack)) {
            left[kPack] = "<folder>";
            left[kPack + "/" + kDisplay + ".txt"] = "packed";
        }
        if (!Holds(page, kPlan)) left[kPlan + ".txt"] = "left over";
        EXPECT_EQ(fs::exists(app.StagingFolder()), !left.empty()) << NameOf(page);
        if (!left.empty()) EXPECT_EQ(TreeOf(app.StagingFolder()), left) << NameOf(page);
    }
}

// A staged folder whose own name the code page holds, holding a file whose name
// it lacks (ł, which neither 1252 nor 932 has): where the listing gives "?" for
// it (932), the folder's content is unknown and it is judged as one holding a
// link, not moved. On UTF-8 it moves whole, and so it does on 1252, whose
// best-fit listing gives "l.txt" with the file's own attributes: nothing in it
// is unknown.
TEST_P(OnCodePage, AStagedFolderHoldingANameTheCodePageLacksIsNotMoved) {
    const CODE_PAGE page = GetParam();
    const std::string lacked = "\xC5\x82.txt";  // ł.txt
    INSTALLED_APP app;
    WriteBytes(app.StagingFolder() / "pack" / fs::u8path(lacked), "packed");
    WriteBytes(app.StagingFolder() / "ok.txt", "new");
    WriteBytes(app.Manifest(), ManifestOf({"pack", "ok.txt"}));
    EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
    const bool moves = page != CODE_PAGE::JAPANESE;
    EXPECT_EQ(ReadBytes(app.Data() / "pack" / fs::u8path(lacked)),
              moves ? std::optional<std::string>("packed") : std::nullopt) << NameOf(page);
    EXPECT_EQ(ReadBytes(app.Data() / "ok.txt"), "new") << NameOf(page);
    EXPECT_EQ(ReadBytes(app.LocalStore() / "update.log"),
              std::string("launcher-update-record 3\nstep 1 per-file\n") + (moves ? "moved" : "link-on-the-way") +
                  " 0 pack\nmoved 0 ok.txt\nend moved=" + (moves ? "2" : "1") + " removed=0 kept=0 skipped=" +
                  (moves ? "0" : "1") + " restart=no\n")
        << NameOf(page);
}

// The id names the per-user folder in the code page. One it cannot hold names
// the folder the application made through the wide calls by its short name
// (wine makes 8.3 names, ASCII); where the volume keeps none (natively) the
// launcher says that the folder's name cannot be used, and starts nothing. Not
// made yet, it holds nothing to apply: the host starts once. One the code page
// holds works as on UTF-8.
TEST_P(OnCodePage, AnIdHasStorageWhereTheCodePageOrAShortNameHoldsIt) {
    const CODE_PAGE page = GetParam();
    for (const std::string& stem : {kSoftware, kDisplay, kAccented, std::string("plain")}) {
        for (const bool made : {true, false}) {
            const std::string what = std::string(NameOf(page)) + " " + stem + (made ? "" : ", its folder not made");
            INSTALLED_APP app(UniqueName("app-" + stem));
            if (made) {
                WriteBytes(app.RestartMarker(), "1");
                WriteBytes(app.StagingFolder() / "a.txt", "new");
                WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
            }
            const bool held = Holds(page, stem);
            const bool reached = held || kOnWindows;
            const SEEN_RUN run = RunSeen(page, app);
            if (!made) {
                EXPECT_EQ(run.exitCode, ExitStatusOf(EXIT_DONE)) << what;
                EXPECT_EQ(run.boxes, std::vector<std::string>{}) << what;
                EXPECT_EQ(app.Launches(), 1) << what;
                EXPECT_EQ(fs::exists(app.AppDataFolder()), false) << what;
                continue;
            }
            EXPECT_EQ(run.exitCode, ExitStatusOf(reached ? EXIT_DONE : EXIT_UNUSABLE_FOLDER_NAME)) << what;
            EXPECT_EQ(run.boxes, reached ? std::vector<std::string>{} : kUnusableFolderBox) << what;
            EXPECT_EQ(app.Launches(), reached ? 2 : 0) << what;
            EXPECT_EQ(fs::exists(app.RestartMarker()), !reached) << what;
            EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), reached ? std::optional<std::string>("new") : std::nullopt) << what;
            EXPECT_EQ(fs::exists(app.LocalStore() / "update.log"), reached) << what;
        }
    }
}

// A link on the way to a target is seen in a folder whose name ends in "\"'s
// byte too: the target is skipped, and nothing is written where the link leads.
TEST_P(OnDoubleByteCodePage, ALinkInADoubleByteFolderIsNeverFollowed) {
    if (kOnWindows) GTEST_SKIP() << "wine cannot make Windows links";
    const CODE_PAGE page = GetParam();
    INSTALLED_APP app;
    TEMP_FOLDER outside;
    fs::create_directory_symlink(outside.Path(), app.Data() / fs::u8path(kDisplay));
    const std::string target = kDisplay + "/" + kSo + ".txt";
    WriteBytes(app.StagingFolder() / fs::u8path(kDisplay + "$" + kSo + ".txt"), "new");
    WriteBytes(app.Manifest(), ManifestOf({target}));
    EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
    EXPECT_EQ(TreeOf(outside.Path()), TREE{}) << NameOf(page);
    EXPECT_EQ(ReadBytes(app.LocalStore() / "update.log"),
              "launcher-update-record 3\nstep 1 per-file\nlink-on-the-way 0 " + target +
                  "\nend moved=0 removed=0 kept=0 skipped=1 restart=no\n")
        << NameOf(page);
}

// Files kept for the next start under names whose characters end in "\" (ソ)
// or in the byte of "A" (ア, 83 41) stay staged, and the kept manifest names
// their targets as the manifest gave them. The names are compared case aside
// as far as ASCII goes, character by character: ヂ (83 61), no file kept,
// goes with the step, though its bytes are ア's with "A" lower-cased.
TEST_P(OnDoubleByteCodePage, AFileKeptUnderADoubleByteNameWaitsForTheNextStart) {
    const CODE_PAGE page = GetParam();
    const std::string a = "\xE3\x82\xA2", di = "\xE3\x83\x82";  // ア, ヂ
    INSTALLED_APP app;
    WriteBytes(app.Data() / fs::u8path(kSo), "old");
    WriteBytes(app.Data() / fs::u8path(a), "old");
    UNREPLACEABLE_FILE held(app.Data() / fs::u8path(kSo)), heldToo(app.Data() / fs::u8path(a));
    if (!held.Holds() || !heldToo.Holds()) GTEST_SKIP() << "this system cannot make a file unreplaceable (natively: root on ext4)";
    WriteBytes(app.StagingFolder() / fs::u8path(kSo), "new");
    WriteBytes(app.StagingFolder() / fs::u8path(a), "new a");
    WriteBytes(app.StagingFolder() / fs::u8path(di), "left over");
    WriteBytes(app.Manifest(), ManifestOf({kSo, a}));
    {
        const ON_CODE_PAGE on(page, app);
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << NameOf(page);
    }
    EXPECT_EQ(TreeOf(app.StagingFolder()),
              (TREE{{kSo, "new"}, {a, "new a"}, {"config.xml", KeptManifestOf({{kSo, "new"}, {a, "new a"}})}}))
        << NameOf(page);
    held.Release();
    heldToo.Release();
    EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
    EXPECT_EQ(ReadBytes(app.Data() / fs::u8path(kSo)), "new") << NameOf(page);
    EXPECT_EQ(ReadBytes(app.Data() / fs::u8path(a)), "new a") << NameOf(page);
    EXPECT_FALSE(fs::exists(app.StagingFolder())) << NameOf(page);
}

// An install folder whose name the legacy code page cannot hold: its module path
// names another folder ("Łinst" reads as "Linst", a character without a
// look-alike as "?"), whose host, descriptor, fonts and update are not this
// launcher's. The launcher reaches its own by the short name (wine makes 8.3
// names, ASCII); where the volume keeps none (natively) it says that the
// folder's name cannot be used and exits with a code of its own, having started
// and touched nothing, in its own folder or the other. On UTF-8 it runs its
// own. A name the code page holds runs on both.
TEST(LegacyCodePage, AModulePathTheCodePageCannotHoldIsReachedByItsShortName) {
    struct CASE {
        const char* name;
        std::string install;            // the install folder's name, UTF-8
        std::optional<std::string> other;  // a folder beside it with an application of its own
        bool heldByTheCodePage;
    } const cases[] = {
        {"a letter with a look-alike, its look-alike's folder beside", "\xC5\x81inst", std::string("Linst"), false},
        {"a letter with a look-alike alone", "\xC5\x81inst", std::nullopt, false},
        {"letters without a look-alike", "\xE6\x97\xA5\xE6\x9C\xACinst", std::nullopt, false},
        {"a letter the code page holds", "caf\xC3\xA9", std::string("cafe"), true},
    };
    for (const CASE& c : cases) {
        for (const CODE_PAGE page : {CODE_PAGE::UTF8, CODE_PAGE::WESTERN}) {
            const std::string what = std::string(c.name) + ", " + NameOf(page);
            // An AppData root of the test's own, under wine too, for both applications.
            INSTALLED_APP app(UniqueName("app"), c.install, fs::temp_directory_path(), fs::temp_directory_path());
            WriteBytes(app.Data() / "fonts" / "f.ttf", "no font");
            WriteBytes(app.RestartMarker(), "1");
            WriteBytes(app.StagingFolder() / "a.txt", "new");
            WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
            // The other application: its host, descriptor and fonts, and an update staged for it.
            const fs::path other = app.Root() / fs::u8path(c.other.value_or("none"));
            const std::string otherId = UniqueName("other");
            const fs::path otherStore = app.AppDataRoot() / otherId / "Local Store";
            if (c.other) {
                fs::create_directories(other / "data");
                fs::copy_file(ProgramFolder() / (std::string("test_host") + kExeSuffix), other / "data" / "data.run");
                WriteBytes(other / "data" / "META-INF" / "AIR" / "application.xml",
                           "<application><id>" + otherId + "</id></application>");
                WriteBytes(other / "data" / "fonts" / "f.ttf", "no font");
                WriteBytes(otherStore / "restart", "1");
                WriteBytes(otherStore / "update" / "a.txt", "new");
                WriteBytes(otherStore / "update" / "config.xml", ManifestOf({"a.txt"}));
            }
            const TREE otherBefore = c.other ? TreeOf(other) : TREE{}, otherStoreBefore = c.other ? TreeOf(otherStore) : TREE{};
            const TREE storeBefore = TreeOf(app.LocalStore());

            const bool runs = page == CODE_PAGE::UTF8 || c.heldByTheCodePage || kOnWindows;
            const SEEN_RUN run = RunSeen(page, app);
            EXPECT_EQ(run.exitCode, ExitStatusOf(runs ? EXIT_DONE : EXIT_UNUSABLE_FOLDER_NAME)) << what;
            EXPECT_EQ(run.boxes, runs ? std::vector<std::string>{} : kUnusableFolderBox) << what;
            EXPECT_EQ(app.Launches(), runs ? 2 : 0) << what;
            EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), runs ? std::optional<std::string>("new") : std::nullopt) << what;
            if (!runs) {
                EXPECT_EQ(TreeOf(app.LocalStore()), storeBefore) << what;
            }
            if (c.other) {
                EXPECT_EQ(TreeOf(other), otherBefore) << what << ": the other folder's host ran";
                EXPECT_EQ(TreeOf(otherStore), otherStoreBefore) << what << ": the other application's update was touched";
            }
            RemoveTreeForcibly(app.AppDataRoot() / otherId);
        }
    }
}

// The per-user storage below an AppData the code page cannot hold (a profile
// C:\Users\Jiří on a Western system): AppData is read in UTF-16 and reached by
// its short name, so the update is applied; where the volume keeps no short
// names (natively) the launcher says so and starts nothing.
TEST(LegacyCodePage, AnAppDataTheCodePageCannotHoldIsReachedByItsShortName) {
    for (const CODE_PAGE page : {CODE_PAGE::UTF8, CODE_PAGE::WESTERN}) {
        const std::string what = NameOf(page);
        TEMP_FOLDER base;
        const fs::path profile = base.Path() / fs::u8path("Ji\xC5\x99\xC3\xAD");  // Jiří: 1252 lacks ř
        fs::create_directories(profile);
        INSTALLED_APP app(UniqueName("app"), "app", fs::temp_directory_path(), profile);
        WriteBytes(app.RestartMarker(), "1");
        WriteBytes(app.StagingFolder() / "a.txt", "new");
        WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
        const TREE storeBefore = TreeOf(app.LocalStore());
        const bool runs = page == CODE_PAGE::UTF8 || kOnWindows;
        const SEEN_RUN run = RunSeen(page, app);
        EXPECT_EQ(run.exitCode, ExitStatusOf(runs ? EXIT_DONE : EXIT_UNUSABLE_FOLDER_NAME)) << what;
        EXPECT_EQ(run.boxes, runs ? std::vector<std::string>{} : kUnusableFolderBox) << what;
        EXPECT_EQ(app.Launches(), runs ? 2 : 0) << what;
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), runs ? std::optional<std::string>("new") : std::nullopt) << what;
        if (runs) {
            EXPECT_FALSE(fs::exists(app.StagingFolder())) << what;
            EXPECT_FALSE(fs::exists(app.RestartMarker())) << what;
        } else {
            EXPECT_EQ(TreeOf(app.LocalStore()), storeBefore) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LegacyCodePage, OnCodePage, ::testing::ValuesIn(kCodePages), CodePageTestName);
INSTANTIATE_TEST_SUITE_P(LegacyCodePage, OnDoubleByteCodePage, ::testing::Values(CODE_PAGE::UTF8, CODE_PAGE::JAPANESE),
                         CodePageTestName);

}  // namespace
