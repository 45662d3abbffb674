// The launcher on a legacy ANSI code page, as Windows before 10 version 1903
// runs it (it ignores the manifest's UTF-8 element): under wine a copy of the
// launcher whose manifest lacks that element, natively the POSIX layer told to
// give code page 1252. The UTF-8 launcher runs over the same trees beside it.
#include <gtest/gtest.h>

#include <optional>

#include "core/exit_codes.h"
#include "support/installed_app.h"

namespace {

enum class CODE_PAGE { UTF8, LEGACY };

const char* NameOf(CODE_PAGE page) { return page == CODE_PAGE::UTF8 ? "UTF-8" : "legacy"; }

// Runs app's launcher on the code page, as installed or as the legacy copy.
DWORD RunOn(CODE_PAGE page, const INSTALLED_APP& app) {
    // Wine gives the legacy code page only with an installed Unix locale.
    SCOPED_VARIABLE locale("LC_ALL", std::string("C.UTF-8"));
    SCOPED_VARIABLE nativePage("POSIX_LAYER_ANSI_CODE_PAGE",
                               page == CODE_PAGE::LEGACY ? std::optional<std::string>("1252") : std::nullopt);
    if (page == CODE_PAGE::LEGACY && kOnWindows)
        fs::copy_file(ProgramFolder() / "launcher-legacy-code-page.exe", app.Install() / kLauncherProgram,
                      fs::copy_options::overwrite_existing);
    return app.Run();
}

// U+FF0E FULLWIDTH FULL STOP and U+FF3C FULLWIDTH REVERSE SOLIDUS, which the
// legacy code page's best-fit table turns into "." and "\".
const std::string kDot = "\xEF\xBC\x8E", kBackslash = "\xEF\xBC\xBC";

// A staging-folder name that a legacy listing gives as "..\..\..\<name>": from
// the staging folder, the AppData root's <name>. It is never acted on.
TEST(LegacyCodePage, AListedNameThatReadsAsAPathIsNeverFollowed) {
    if (!kOnWindows) GTEST_SKIP() << "the POSIX layer lists names as their bytes; only Windows maps them best-fit";
    for (const CODE_PAGE page : {CODE_PAGE::UTF8, CODE_PAGE::LEGACY}) {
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
        EXPECT_EQ(fs::exists(app.StagingFolder() / fs::u8path(up + victimFile)), page == CODE_PAGE::LEGACY) << NameOf(page);
        EXPECT_EQ(fs::exists(app.StagingFolder()), page == CODE_PAGE::LEGACY) << NameOf(page);
        RemoveTreeForcibly(app.AppDataRoot() / victimFile);
        RemoveTreeForcibly(app.AppDataRoot() / victimFolder);
    }
}

// UTF-8 bytes above 0x7F name other characters on a legacy code page: a target
// holding them would make "donnÃ©es" for "données", and an id another folder.
TEST(LegacyCodePage, BytesTheCodePageCannotHoldNameNothing) {
    const std::string accented = "donn\xC3\xA9" "es";
    for (const CODE_PAGE page : {CODE_PAGE::UTF8, CODE_PAGE::LEGACY}) {
        INSTALLED_APP app;
        WriteBytes(app.StagingFolder() / fs::u8path(accented + "$x.txt"), "new");
        WriteBytes(app.StagingFolder() / "plain.txt", "new");
        WriteBytes(app.Manifest(), ManifestOf({accented + "/x.txt", "plain.txt"}));
        WriteBytes(app.RestartMarker(), "1");
        const TREE before = TreeOf(app.Data());

        EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
        EXPECT_EQ(app.Launches(), 2) << NameOf(page);
        TREE expected = before;
        expected["plain.txt"] = "new";
        if (page == CODE_PAGE::UTF8) {
            expected[accented] = "<folder>";
            expected[accented + "/x.txt"] = "new";
        }
        TREE after = TreeOf(app.Data());
        after.erase("host-log.txt");
        after.erase("host-plan.txt");
        EXPECT_EQ(after, expected) << NameOf(page);
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << NameOf(page);
    }
    for (const CODE_PAGE page : {CODE_PAGE::UTF8, CODE_PAGE::LEGACY}) {
        INSTALLED_APP app(UniqueName("app-" + accented));
        WriteBytes(app.RestartMarker(), "1");
        EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << NameOf(page);
        // On the legacy code page the id has no per-user storage: the marker stays.
        EXPECT_EQ(app.Launches(), 1) << NameOf(page);
        EXPECT_EQ(fs::exists(app.RestartMarker()), page == CODE_PAGE::LEGACY) << NameOf(page);
    }
}

// An install folder whose name the legacy code page cannot hold: its module path
// names another folder ("Łinst" reads as "Linst", a character without a
// look-alike as "?"), whose host, descriptor, fonts and update are not this
// launcher's. The launcher starts nothing and touches nothing, in its own
// folder or the other, and exits as when its host is missing. On UTF-8 it runs
// its own. A name the code page holds runs on both.
TEST(LegacyCodePage, AModulePathTheCodePageCannotHoldStartsNothing) {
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
        for (const CODE_PAGE page : {CODE_PAGE::UTF8, CODE_PAGE::LEGACY}) {
            // Natively the layer's names stay UTF-8 on a legacy code page, which then reads
            // a held letter's bytes as two others: only Windows reads such a path back.
            if (!kOnWindows && page == CODE_PAGE::LEGACY && c.heldByTheCodePage) continue;
            const std::string what = std::string(c.name) + ", " + NameOf(page);
            INSTALLED_APP app(UniqueName("app"), c.install);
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

            const bool runs = page == CODE_PAGE::UTF8 || c.heldByTheCodePage;
            EXPECT_EQ(RunOn(page, app), ExitStatusOf(EXIT_DONE)) << what;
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

}  // namespace
