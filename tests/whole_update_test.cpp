// Updates that land as one: a whole update arrives whole or not at all, the
// files an update removes go (and nothing it must not take), and a launcher
// killed in the middle of a whole step leaves the next start either release,
// never a mix.
#include <gtest/gtest.h>

#include <set>

#include "core/exit_codes.h"
#include "core/housekeeping_lock.h"
#include "support/installed_app.h"
#include "support/unreplaceable.h"
#include "update/staged_entry.h"
#include "update/update_record.h"
#include "update/whole_update.h"

namespace {

// A manifest of file entries, then remove entries, whole unless told otherwise.
std::string UpdateManifestOf(const std::vector<std::string>& files, const std::vector<std::string>& removals,
                             bool whole = true) {
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update") +
                      (whole ? " launcher-update=\"whole\"" : "") + ">\n";
    for (const std::string& target : files) xml += "  <file target=\"" + target + "\"/>\n";
    for (const std::string& target : removals) xml += "  <remove target=\"" + target + "\"/>\n";
    return xml + "</update>\n";
}

fs::path RecordPathOf(const INSTALLED_APP& app) { return app.LocalStore() / "update.log"; }

std::optional<READ_UPDATE_RECORD> RecordOf(const INSTALLED_APP& app) {
    const std::optional<std::string> text = ReadBytes(RecordPathOf(app));
    return text ? ParseUpdateRecord(*text) : std::nullopt;
}

// The data tree but for the host's own files.
TREE DataOf(const INSTALLED_APP& app) {
    return TreeOf(app.Data(), {app.Data() / "host-log.txt", app.Data() / "host-plan.txt"});
}

void Stage(const INSTALLED_APP& app, const std::string& target, const std::string& bytes) {
    WriteBytes(app.StagingFolder() / fs::u8path(std::string(StagedNameOf(UTF8_TEXT(target)))), bytes);
}

// A release of three files, one in a folder of plug-ins that the update drops.
void InstallOld(const INSTALLED_APP& app) {
    WriteBytes(app.Data() / "version.txt", "1.3.0");
    WriteBytes(app.Data() / "lib" / "core.dll", "old core");
    WriteBytes(app.Data() / "plugins" / "old" / "a.dll", "old plug-in");
}

void StageNew(const INSTALLED_APP& app, bool whole = true) {
    Stage(app, "version.txt", "1.4.0");
    Stage(app, "lib/core.dll", "new core");
    Stage(app, "lib/new/extra.dll", "new extra");
    WriteBytes(app.Manifest(), UpdateManifestOf({"version.txt", "lib/core.dll", "lib/new/extra.dll"},
                                                {"plugins/old/a.dll", "plugins/old/", "plugins/"}, whole));
}

const TREE kNewRelease = {{"version.txt", "1.4.0"},
                          {"lib", "<folder>"},
                          {"lib/core.dll", "new core"},
                          {"lib/new", "<folder>"},
                          {"lib/new/extra.dll", "new extra"}};

// With the META-INF and data.run of the install, which no update touches.
TREE WithInstall(const INSTALLED_APP& app, TREE tree) {
    for (const auto& [path, content] : TreeOf(app.Data()))
        if (path.rfind("META-INF", 0) == 0 || path == "data.run") tree[path] = content;
    return tree;
}

TEST(WholeUpdate, LandsWholeWithItsRemovals) {
    for (const bool whole : {true, false}) {
        INSTALLED_APP app;
        InstallOld(app);
        StageNew(app, whole);
        app.PlanWrite(1, app.RestartMarker(), "1");
        app.PlanRead(2, app.Data() / "version.txt");
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
        EXPECT_EQ(app.Launches(), 2);
        EXPECT_EQ(app.ReadSeen(2, app.Data() / "version.txt"), "1.4.0");
        EXPECT_EQ(DataOf(app), WithInstall(app, kNewRelease)) << whole;
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << whole;
        EXPECT_FALSE(fs::exists(app.Data() / kAsideFolderName)) << whole;
        const std::optional<READ_UPDATE_RECORD> record = RecordOf(app);
        ASSERT_TRUE(record.has_value()) << whole;
        EXPECT_EQ(record->steps[0].mode, whole ? "whole" : "per-file");
        EXPECT_EQ(record->steps[0].moved, 3u);
        EXPECT_EQ(record->steps[0].removed, 3u);
        EXPECT_TRUE(record->steps[0].heldBackWord.empty());
    }
}

// One destination that cannot be replaced holds the whole update back: nothing
// in data changes, the whole update stays staged, the restart starts the
// release that stands, and the record names the file and why. Once it frees,
// the next start applies all of it.
TEST(WholeUpdate, OneFileThatCannotBeReplacedHoldsBackTheWholeUpdate) {
    INSTALLED_APP app;
    InstallOld(app);
    // Under wine this process holds the file without sharing: it is compared once let go.
    const auto withoutHeld = [&app] {
        return TreeOf(app.Data(), {app.Data() / "host-log.txt", app.Data() / "host-plan.txt", app.Data() / "version.txt"});
    };
    const TREE before = withoutHeld();
    StageNew(app);
    const TREE staged = TreeOf(app.StagingFolder());
    UNREPLACEABLE_FILE held(app.Data() / "version.txt");
    if (!held.Holds()) GTEST_SKIP() << "this system cannot make a file unreplaceable here";
    app.PlanWrite(1, app.RestartMarker(), "1");
    app.PlanRead(2, app.Data() / "lib" / "core.dll");
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);
    EXPECT_EQ(app.ReadSeen(2, app.Data() / "lib" / "core.dll"), "old core");
    EXPECT_EQ(withoutHeld(), before);
    EXPECT_EQ(TreeOf(app.StagingFolder()), staged);
    EXPECT_FALSE(fs::exists(app.Data() / kAsideFolderName));
    const std::optional<READ_UPDATE_RECORD> record = RecordOf(app);
    ASSERT_TRUE(record.has_value());
    ASSERT_EQ(record->steps.size(), 2u);  // the restart's step held back again
    for (const RECORDED_STEP& step : record->steps) {
        EXPECT_EQ(step.heldBackWord, "kept");
        EXPECT_EQ(step.heldBackError, UNREPLACEABLE_FILE::RecordedError());
        EXPECT_EQ(step.heldBackText, "version.txt");
        EXPECT_EQ(step.moved + step.removed, 0u);
    }

    held.Release();
    EXPECT_EQ(ReadBytes(app.Data() / "version.txt"), "1.3.0");
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(DataOf(app), WithInstall(app, kNewRelease));
    EXPECT_FALSE(fs::exists(app.StagingFolder()));
}

// An entry judged unfit holds a whole update back before anything moves; file
// by file, the same manifest applies the rest.
TEST(WholeUpdate, AnEntryJudgedUnfitHoldsItBackBeforeAnythingMoves) {
    struct CASE {
        const char* name;
        std::vector<std::string> files, removals;
        const char* word;    // the held-back line's
        const char* target;  // and its target
    } const cases[] = {
        {"a staged file missing", {"version.txt", "missing.txt"}, {}, "staged-file-missing", "missing.txt"},
        {"a parent folder", {"version.txt", "../x"}, {}, "climbs-to-a-parent", "../x"},
        {"a removal of the host", {"version.txt"}, {"data.run"}, "removes-the-host", "data.run"},
        {"a removal of the descriptor in another case", {"version.txt"}, {"meta-inf/air/APPLICATION.xml"},
         "removes-the-descriptor", "meta-inf/air/APPLICATION.xml"},
        {"a removal of a name read two ways", {"version.txt"}, {"lib/core.dll."}, "ambiguous-folder-name",
         "lib/core.dll."},
        {"a target in the launcher's own folder", {"version.txt", "~launcher-aside/1.old"}, {}, "launcher-own-name",
         "~launcher-aside/1.old"},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        InstallOld(app);
        const TREE before = DataOf(app);
        Stage(app, "version.txt", "1.4.0");
        Stage(app, "../x", "outside");
        Stage(app, "~launcher-aside/1.old", "own");
        WriteBytes(app.Manifest(), UpdateManifestOf(c.files, c.removals));
        const TREE staged = TreeOf(app.StagingFolder());
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.name;
        EXPECT_EQ(DataOf(app), before) << c.name;
        EXPECT_EQ(TreeOf(app.StagingFolder()), staged) << c.name;
        const std::optional<READ_UPDATE_RECORD> record = RecordOf(app);
        ASSERT_TRUE(record.has_value()) << c.name;
        EXPECT_EQ(record->steps[0].heldBackWord, c.word) << c.name;
        EXPECT_EQ(record->steps[0].heldBackText, c.target) << c.name;
        // Every entry is listed: what would have arrived as kept.
        ASSERT_EQ(record->entries.size(), c.files.size() + c.removals.size()) << c.name;
        EXPECT_EQ(record->entries[0].outcome, "kept") << c.name;
    }
}

// A removal takes one file of data, or a folder once empty, and nothing else:
// not the host, the descriptor, a way out of data, a link, a file with other
// names, a name Windows reads two ways, nor a file the update brings.
TEST(Removals, TakeWhatTheyNameAndNothingElse) {
    struct CASE {
        const char* name;
        std::string target;
        const char* outcome;
        bool gone;  // what stood at the target is gone
    } const cases[] = {
        {"a file", "plugins/old/a.dll", "removed", true},
        {"a read-only file", "readonly.txt", "removed", true},
        {"a folder that stays full", "plugins/old/", "folder-not-empty", false},
        {"nothing there", "plugins/none.dll", "nothing-to-remove", false},
        {"a missing folder on the way", "none/a.dll", "nothing-to-remove", false},
        {"the host", "data.run", "removes-the-host", false},
        {"the host in another case", "DATA.RUN", "removes-the-host", false},
        {"the descriptor", "META-INF/AIR/application.xml", "removes-the-descriptor", false},
        {"a parent folder", "../outside.txt", "climbs-to-a-parent", false},
        {"a trailing dot", "version.txt.", "ambiguous-folder-name", false},
        {"a trailing blank", "version.txt ", "ambiguous-folder-name", false},
        {"a file the update brings", "lib/core.dll", "also-staged", false},
        {"a folder named as a file", "plugins", "destination-is-a-folder", false},
        {"a file named as a folder", "version.txt/", "file-in-the-way", false},
        {"the aside folder", "~launcher-aside/x", "launcher-own-name", false},
    };
    for (const bool whole : {false, true}) {
        for (const CASE& c : cases) {
            INSTALLED_APP app;
            InstallOld(app);
            WriteBytes(app.Data() / "readonly.txt", "ro");
            MakeReadOnly(app.Data() / "readonly.txt", true);
            WriteBytes(app.Install() / "outside.txt", "outside");
            Stage(app, "lib/core.dll", "new core");
            WriteBytes(app.Manifest(), UpdateManifestOf({"lib/core.dll"}, {c.target}, whole));
            EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.name;
            const std::optional<READ_UPDATE_RECORD> record = RecordOf(app);
            ASSERT_TRUE(record.has_value()) << c.name;
            ASSERT_EQ(record->entries.size(), 2u) << c.name;
            const bool refused = std::string(c.outcome) != "removed" && std::string(c.outcome) != "folder-not-empty" &&
                                 std::string(c.outcome) != "nothing-to-remove";
            // A refusal holds a whole update back; file by file, only the removal is skipped.
            EXPECT_EQ(record->entries[1].outcome, c.outcome) << c.name << (whole ? ", whole" : "");
            EXPECT_EQ(ReadBytes(app.Data() / "lib" / "core.dll"), whole && refused ? "old core" : "new core") << c.name;
            EXPECT_TRUE(fs::exists(app.Data() / "data.run")) << c.name;
            EXPECT_TRUE(fs::exists(app.Descriptor())) << c.name;
            EXPECT_EQ(ReadBytes(app.Install() / "outside.txt"), "outside") << c.name;
            EXPECT_TRUE(fs::exists(app.Data() / "version.txt")) << c.name;
            if (c.gone) {
                EXPECT_FALSE(fs::exists(app.Data() / fs::u8path(c.target))) << c.name;
            }
            EXPECT_FALSE(fs::exists(app.Data() / kAsideFolderName)) << c.name;
        }
    }
}

// Links and other names: a removal never reaches through either.
TEST(Removals, NeverThroughALinkOrAnotherName) {
    if (kOnWindows) GTEST_SKIP() << "natively: wine makes no links, and acts on a Unix link's target";
    struct CASE {
        const char* name;
        std::string target;
        const char* outcome;
    } const cases[] = {
        {"a link to a file outside", "link.txt", "link-on-the-way"},
        {"a file below a linked folder", "linked/secret.txt", "link-on-the-way"},
        {"a file with another name outside", "hard.txt", "has-other-names"},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        InstallOld(app);
        TEMP_FOLDER outside;
        WriteBytes(outside.Path() / "secret.txt", "secret");
        fs::create_symlink(outside.Path() / "secret.txt", app.Data() / "link.txt");
        fs::create_directory_symlink(outside.Path(), app.Data() / "linked");
        fs::create_hard_link(outside.Path() / "secret.txt", app.Data() / "hard.txt");
        WriteBytes(app.Manifest(), UpdateManifestOf({}, {c.target}, false));
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.name;
        const std::optional<READ_UPDATE_RECORD> record = RecordOf(app);
        ASSERT_TRUE(record.has_value()) << c.name;
        ASSERT_EQ(record->entries.size(), 1u) << c.name;
        EXPECT_EQ(record->entries[0].outcome, c.outcome) << c.name;
        EXPECT_EQ(ReadBytes(outside.Path() / "secret.txt"), "secret") << c.name;
        EXPECT_TRUE(fs::is_symlink(app.Data() / "link.txt")) << c.name;
        EXPECT_TRUE(fs::exists(app.Data() / "hard.txt")) << c.name;
    }
}

// A removal held by another program is kept for the next start, as a move is.
TEST(Removals, AHeldFileIsKeptForTheNextStart) {
    INSTALLED_APP app;
    InstallOld(app);
    UNREPLACEABLE_FILE held(app.Data() / "plugins" / "old" / "a.dll");
    if (!held.Holds()) GTEST_SKIP() << "this system cannot make a file unreplaceable here";
    WriteBytes(app.Manifest(), UpdateManifestOf({}, {"plugins/old/a.dll"}, false));
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_TRUE(fs::exists(app.Data() / "plugins" / "old" / "a.dll"));
    const std::optional<READ_UPDATE_RECORD> record = RecordOf(app);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->entries.at(0).outcome, "kept");
    EXPECT_NE(ReadBytes(app.Manifest()).value_or("").find("<remove target=\"plugins/old/a.dll\"/>"),
              std::string::npos);
    held.Release();
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_FALSE(fs::exists(app.Data() / "plugins" / "old" / "a.dll"));
    EXPECT_FALSE(fs::exists(app.StagingFolder()));
}

// ---- Killed in the middle of a whole step ----

const int kWholeFiles = kSanitized ? 400 : 1200;
const int kWholeKillPoints = kOnWindows ? 4 : 10;

std::string WholeTargetOf(int file) { return "d" + std::to_string(file % 10) + "/f" + std::to_string(file) + ".txt"; }
std::string GenerationText(int file, int generation) {
    return "file " + std::to_string(file) + " generation " + std::to_string(generation);
}

// The generation every target holds, or nothing when they hold a mix (or one is torn or missing).
std::optional<int> ReleaseOf(const INSTALLED_APP& app, int newest) {
    std::optional<int> release;
    for (int file = 0; file < kWholeFiles; ++file) {
        const std::optional<std::string> bytes = ReadBytes(app.Data() / WholeTargetOf(file));
        std::optional<int> found;
        for (const int generation : {newest, newest - 1})
            if (bytes == GenerationText(file, generation)) found = generation;
        if (!found || (release && *release != *found)) return std::nullopt;
        release = found;
    }
    return release;
}

// Files in the aside folder and its folders of a hundred: the files set aside so far.
int SetAside(const INSTALLED_APP& app) {
    int count = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(app.Data() / kAsideFolderName, error), end; !error && it != end;
         it.increment(error))
        if (!it->is_directory(error)) ++count;
    return count;
}

void KillWholeAtEveryPoint(const fs::path& base, const char* name) {
    INSTALLED_APP app(UniqueName("app"), "app", base);
    std::vector<std::string> targets;
    for (int file = 0; file < kWholeFiles; ++file) {
        targets.push_back(WholeTargetOf(file));
        WriteBytes(app.Data() / WholeTargetOf(file), GenerationText(file, 0));
    }
    WriteBytes(app.Data() / "dropped.txt", "old only");
    int inTheMiddle = 0;
    for (int point = 0; point < kWholeKillPoints; ++point) {
        const int generation = point + 1;
        for (int file = 0; file < kWholeFiles; ++file)
            Stage(app, WholeTargetOf(file), GenerationText(file, generation));
        WriteBytes(app.Manifest(), UpdateManifestOf(targets, {"dropped.txt"}));
        // Kill point k of n: once (2k + 1) / 2n of the files are set aside.
        const int aside = kWholeFiles * (2 * point + 1) / (2 * kWholeKillPoints);
        {
            RUNNING_PROGRAM launcher = app.Start();
            const bool reached = PollUntil(120000, [&] { return SetAside(app) >= aside || launcher.Wait(0).has_value(); });
            ASSERT_TRUE(reached) << name << ": never got to " << aside << " files set aside";
            if (!launcher.Wait(0)) ++inTheMiddle;
            launcher.Kill();
        }
        // The next start's host reads a release, whole: the step was finished or
        // undone before it started.
        const int launch = app.Launches() + 1;
        app.PlanRead(launch, app.Data() / "dropped.txt");
        for (int file = 0; file < kWholeFiles; ++file) app.PlanRead(launch, app.Data() / WholeTargetOf(file));
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << name << ", kill point " << point;
        std::set<int> seen;
        for (int file = 0; file < kWholeFiles; ++file) {
            const std::optional<std::string> bytes = app.ReadSeen(launch, app.Data() / WholeTargetOf(file));
            int found = -1;
            for (const int g : {generation, generation - 1})
                if (bytes == GenerationText(file, g)) found = g;
            seen.insert(found);
        }
        ASSERT_EQ(seen.size(), 1u) << name << ", kill point " << point << ": the host saw a mix";
        EXPECT_NE(*seen.begin(), -1) << name << ", kill point " << point;
        const bool dropped = !app.ReadSeen(launch, app.Data() / "dropped.txt").has_value();
        EXPECT_EQ(dropped, *seen.begin() == generation) << name << ", kill point " << point;
        // After the run every target holds the new release and nothing is left.
        EXPECT_EQ(ReleaseOf(app, generation), generation) << name << ", after kill point " << point;
        EXPECT_FALSE(fs::exists(app.Data() / "dropped.txt")) << name << ", kill point " << point;
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << name << ", kill point " << point;
        EXPECT_FALSE(fs::exists(app.Data() / kAsideFolderName)) << name << ", kill point " << point;
        WriteBytes(app.Data() / "dropped.txt", "old only");
    }
    EXPECT_GT(inTheMiddle, 0) << name << ": no kill fell inside the step";
}

// A launcher that is not the housekeeper takes the step mutex before its host
// starts: a whole step it finds left then (its launcher died in the middle) is
// put right first, so its host too reads one release.
TEST(KilledInTheMiddle, AnotherLauncherPutsRightAStepLeftBeforeItsHostStarts) {
    INSTALLED_APP app;
    std::vector<std::string> targets;
    for (int file = 0; file < kWholeFiles; ++file) {
        targets.push_back(WholeTargetOf(file));
        WriteBytes(app.Data() / WholeTargetOf(file), GenerationText(file, 0));
        Stage(app, WholeTargetOf(file), GenerationText(file, 1));
    }
    WriteBytes(app.Manifest(), UpdateManifestOf(targets, {}));
    {
        RUNNING_PROGRAM launcher = app.Start();
        ASSERT_TRUE(PollUntil(120000, [&] { return SetAside(app) >= kWholeFiles / 2 || launcher.Wait(0).has_value(); }));
        ASSERT_FALSE(launcher.Wait(0).has_value()) << "the step ended before the kill";
        launcher.Kill();
    }
    ASSERT_TRUE(fs::exists(app.Data() / kAsideFolderName / "journal"));
    // The housekeeping mutex held here: the next launcher is not the housekeeper.
    const HANDLE housekeeping = CreateMutexA(nullptr, FALSE, HousekeepingMutexName(UTF8_TEXT(app.Id())).c_str());
    ASSERT_NE(housekeeping, nullptr);
    ASSERT_EQ(WaitForSingleObject(housekeeping, 0), WAIT_OBJECT_0);
    const int launch = app.Launches() + 1;
    for (int file = 0; file < kWholeFiles; ++file) app.PlanRead(launch, app.Data() / WholeTargetOf(file));
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    ReleaseMutex(housekeeping);
    CloseHandle(housekeeping);
    for (int file = 0; file < kWholeFiles; ++file)
        ASSERT_EQ(app.ReadSeen(launch, app.Data() / WholeTargetOf(file)), GenerationText(file, 0)) << file;
    // Undone, the update still staged for the housekeeper's next step.
    EXPECT_FALSE(fs::exists(app.Data() / kAsideFolderName));
    EXPECT_EQ(ReadBytes(app.Manifest()), UpdateManifestOf(targets, {}));
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(ReleaseOf(app, 1), 1);
}

TEST(KilledInTheMiddle, AWholeUpdateOnOneVolume) { KillWholeAtEveryPoint(fs::temp_directory_path(), "one volume"); }

TEST(KilledInTheMiddle, AWholeUpdateAcrossVolumes) {
    if (kOnWindows) GTEST_SKIP() << "natively only, to keep the Windows run short";
    KillWholeAtEveryPoint(OtherVolume(), "two volumes");
}

}  // namespace
