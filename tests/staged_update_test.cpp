// The update step on real install folders and the real per-user folder (the
// wine prefix's AppData under wine): first through the launcher with the test
// runtime host, then called directly for the finer cases.
#include <gtest/gtest.h>

#include <new>

#include "core/exit_codes.h"
#include "names/windows_names.h"
#include "support/allocation_failure.h"
#include "support/installed_app.h"
#include "support/unreplaceable.h"
#include "update/staged_entry.h"
#include "update/staged_update.h"
#include "update/update_record.h"

namespace {

// One entry of a record as expected: its outcome, its error (nothing: any, where
// the builds' systems differ) and its target.
struct RECORD_ENTRY {
    std::string outcome;
    std::optional<DWORD> error;
    std::string target;
};

// Checks a record's text against the entries and counts expected.
void ExpectRecord(const std::optional<std::string>& text, const std::vector<RECORD_ENTRY>& entries,
                  std::size_t moved, std::size_t kept, std::size_t skipped, bool restart, const char* name) {
    ASSERT_TRUE(text.has_value()) << name << ": no record";
    const std::optional<READ_UPDATE_RECORD> record = ParseUpdateRecord(*text);
    ASSERT_TRUE(record.has_value()) << name << ": not a record: " << *text;
    ASSERT_EQ(record->entries.size(), entries.size()) << name << ": " << *text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(record->entries[i].outcome, entries[i].outcome) << name << ", entry " << i;
        if (entries[i].error) {
            EXPECT_EQ(record->entries[i].error, *entries[i].error) << name << ", entry " << i;
        }
        EXPECT_EQ(record->entries[i].target, entries[i].target) << name << ", entry " << i;
    }
    EXPECT_EQ(record->moved, moved) << name;
    EXPECT_EQ(record->kept, kept) << name;
    EXPECT_EQ(record->skipped, skipped) << name;
    EXPECT_EQ(record->restart, restart) << name;
}

fs::path RecordOf(const INSTALLED_APP& app) { return app.LocalStore() / "update.log"; }

// A manifest listing targets, padded with a comment to exactly size bytes.
std::string ManifestOfSize(const std::vector<std::string>& targets, std::size_t size) {
    const std::string manifest = ManifestOf(targets);
    const std::string frame = "<!---->";
    return manifest + "<!--" + std::string(size - manifest.size() - frame.size(), 'x') + "-->";
}

// A manifest of the one entry a.txt, filled up to the bound with unit over and
// over in an element before it (so that the filling makes no entries).
std::string ManifestOfMarkup(const std::string& unit) {
    const std::string head = "<update><fill>", tail = "</fill><file target=\"a.txt\"/></update>";
    std::string manifest = head;
    while (manifest.size() + unit.size() + tail.size() <= kLargestManifest) manifest += unit;
    return manifest + tail;
}

// ---- Through the launcher ----

TEST(StagedUpdateRun, OneUpdateFromStagingToTheSecondLaunch) {
    struct CASE {
        const char* name;
        bool filesExist;
    } const cases[] = {{"over existing files", true}, {"into missing folders", false}};
    const std::vector<std::string> targets = {"a.txt", "img/b.png", "img/sub/c.png"};
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        if (c.filesExist)
            for (const std::string& target : targets) WriteBytes(app.Data() / target, "old " + target);
        const TREE before = TreeOf(app.Data());
        app.PlanUpdate(1, targets);

        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.name;
        EXPECT_EQ(app.Launches(), 2) << c.name;
        EXPECT_EQ(app.NotSeenUpdated(2, targets), std::vector<std::string>{}) << c.name;
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << c.name;
        TREE expected = before;
        expected["img"] = expected["img/sub"] = "<folder>";
        for (const std::string& target : targets) expected[target] = "new " + target;
        TREE after = TreeOf(app.Data());
        after.erase("host-log.txt");  // the test host's own files
        after.erase("host-plan.txt");
        EXPECT_EQ(after, expected) << c.name;
    }
}

// The step runs after every launch: a marker asks only for the second launch.
TEST(StagedUpdateRun, WhatTheStepMeetsDecidesTheSecondLaunch) {
    struct CASE {
        const char* name;
        std::optional<std::string> manifest;  // nothing: none staged
        bool marker;   // the launch also asks for a restart
        bool loads;    // the manifest loads, so the staging folder is removed afterwards
        bool applied;  // the staged file moved into data
    } const cases[] = {
        {"no manifest", std::nullopt, true, false, false},
        {"an empty manifest", std::string(), true, false, false},
        {"a manifest that is not well-formed", std::string("<update><file target=\"a.txt\"/>"), true, false, false},
        {"a manifest without a file element", std::string("<update><item/></update>"), true, true, false},
        {"a manifest with entries", ManifestOf({"a.txt"}), true, true, true},
        {"a manifest with entries and no marker", ManifestOf({"a.txt"}), false, true, true},
        {"no manifest and no marker", std::nullopt, false, false, false},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        WriteBytes(app.Data() / "a.txt", "old");
        app.PlanWrite(1, app.StagingFolder() / "a.txt", "new");
        if (c.manifest) app.PlanWrite(1, app.Manifest(), *c.manifest);
        if (c.marker) app.PlanWrite(1, app.RestartMarker(), "1");
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.name;
        EXPECT_EQ(app.Launches(), c.marker && c.loads ? 2 : 1) << c.name;
        EXPECT_FALSE(fs::exists(app.RestartMarker())) << c.name;
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), c.applied ? "new" : "old") << c.name;
        // A manifest that loads is followed by the removal of the staging folder;
        // one that does not leaves it exactly as staged.
        EXPECT_EQ(fs::exists(app.StagingFolder()), !c.loads) << c.name;
        if (!c.loads) {
            EXPECT_EQ(ReadBytes(app.StagingFolder() / "a.txt"), "new") << c.name;
            if (c.manifest) {
                EXPECT_EQ(ReadBytes(app.Manifest()), *c.manifest) << c.name;
            }
        }
    }
}

// After the second launch the step runs once more, on what that launch staged;
// a restart it asks for is consumed but starts no third launch.
TEST(StagedUpdateRun, TheSecondPassAppliesWhatTheSecondLaunchStaged) {
    struct CASE {
        const char* name;
        bool manifest;  // the second launch lists its file in a manifest
        bool marker;    // and asks for a restart
    } const cases[] = {
        {"a manifest and a marker", true, true},
        {"a manifest and no marker", true, false},
        {"a file without a manifest", false, false},  // the step raises and moves nothing
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        app.PlanWrite(1, app.StagingFolder() / "first.txt", "1");
        app.PlanWrite(1, app.Manifest(), ManifestOf({"first.txt"}));
        app.PlanWrite(1, app.RestartMarker(), "1");
        app.PlanWrite(2, app.StagingFolder() / "second.txt", "2");
        if (c.manifest) app.PlanWrite(2, app.Manifest(), ManifestOf({"second.txt"}));
        if (c.marker) app.PlanWrite(2, app.RestartMarker(), "1");
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.name;
        EXPECT_EQ(app.Launches(), 2) << c.name;  // never a third
        EXPECT_EQ(ReadBytes(app.Data() / "first.txt"), "1") << c.name;
        const std::optional<std::string> second("2"), none;
        EXPECT_EQ(ReadBytes(app.Data() / "second.txt"), c.manifest ? second : none) << c.name;
        EXPECT_EQ(ReadBytes(app.StagingFolder() / "second.txt"), c.manifest ? none : second) << c.name;
        EXPECT_EQ(fs::exists(app.StagingFolder()), !c.manifest) << c.name;
        EXPECT_FALSE(fs::exists(app.RestartMarker())) << c.name;
    }
}


// Each step that loads a manifest leaves its record beside the staging folder;
// its closing line says whether the host then started again, as it did.
TEST(StagedUpdateRun, TheRecordTellsEveryStepOfTheRunAndWhetherARestartFollowed) {
    const std::string first = "moved 0 a.txt\nstaged-file-missing 0 missing.txt\nclimbs-to-a-parent 0 ../x\n";
    struct CASE {
        const char* name;
        bool marker;        // the first launch asks for a restart
        bool secondStages;  // the second launch stages an update too, and asks again
        int launches;
        std::string record;  // as written, whole
    } const cases[] = {
        {"an update and a restart", true, false, 2,
         "step 1 per-file\n" + first + "end moved=1 removed=0 kept=0 skipped=2 restart=yes\n"},
        {"an update and no restart", false, false, 1,
         "step 1 per-file\n" + first + "end moved=1 removed=0 kept=0 skipped=2 restart=no\n"},
        // The second step's lines follow the first's; no third launch follows it.
        {"the second launch stages and asks again", true, true, 2,
         "step 1 per-file\n" + first + "end moved=1 removed=0 kept=0 skipped=2 restart=yes\nstep 2 per-file\nmoved 0 second.txt\n"
         "end moved=1 removed=0 kept=0 skipped=0 restart=no\n"},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        app.PlanWrite(1, app.StagingFolder() / "a.txt", "new a");
        app.PlanWrite(1, app.Manifest(), ManifestOf({"a.txt", "missing.txt", "../x"}));
        if (c.marker) app.PlanWrite(1, app.RestartMarker(), "1");
        // What a launcher cut short in the second launch would leave.
        app.PlanRead(2, RecordOf(app));
        if (c.secondStages) {
            app.PlanWrite(2, app.StagingFolder() / "second.txt", "2");
            app.PlanWrite(2, app.Manifest(), ManifestOf({"second.txt"}));
            app.PlanWrite(2, app.RestartMarker(), "1");
        }
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.name;
        EXPECT_EQ(app.Launches(), c.launches) << c.name;
        EXPECT_EQ(ReadBytes(RecordOf(app)), std::string(kUpdateRecordVersion) + "\n" + c.record) << c.name;
        if (c.launches == 2) {
            EXPECT_EQ(app.ReadSeen(2, RecordOf(app)), std::string(kUpdateRecordVersion) + "\nstep 1 per-file\n" + first +
                                                          "end moved=1 removed=0 kept=0 skipped=2 restart=yes\n")
                << c.name;
        }
        ExpectRecord(ReadBytes(RecordOf(app)),
                     c.secondStages ? std::vector<RECORD_ENTRY>{{"moved", 0, "a.txt"},
                                                                {"staged-file-missing", 0, "missing.txt"},
                                                                {"climbs-to-a-parent", 0, "../x"},
                                                                {"moved", 0, "second.txt"}}
                                    : std::vector<RECORD_ENTRY>{{"moved", 0, "a.txt"},
                                                                {"staged-file-missing", 0, "missing.txt"},
                                                                {"climbs-to-a-parent", 0, "../x"}},
                     c.secondStages ? 2 : 1, 0, 2, c.marker, c.name);
        EXPECT_FALSE(fs::exists(app.LocalStore() / "update.log.tmp")) << c.name;
    }
}

// Without a manifest there is no step to tell of: nothing is written, and a
// record from before stays as it was. A manifest that stands and does not load
// is this run's to tell: the record says so and why, in place of the last one.
TEST(StagedUpdateRun, AManifestThatDoesNotLoadIsRecordedForThisRun) {
    struct CASE {
        const char* name;
        std::optional<std::string> manifest;
        const char* why;  // what the record's held-back line begins with; nothing: no record
    } const cases[] = {
        {"nothing staged", std::nullopt, nullptr},
        {"a manifest that is not well-formed", std::string("<update><file target=\"a.txt\"/>"), "the parser stops "},
        {"a manifest larger than the launcher takes", ManifestOfSize({"a.txt"}, kLargestManifest + 1),
         "it is larger than the 2097152 bytes"},
        {"a manifest whose document passes its budget", ManifestOfMarkup("<a/>x"), "the parser stops "},
    };
    for (const bool recordBefore : {false, true}) {
        for (const CASE& c : cases) {
            INSTALLED_APP app;
            const std::string old =
                std::string(kUpdateRecordVersion) + "\nstep 1 per-file\nend moved=0 removed=0 kept=0 skipped=0 restart=no\n";
            if (recordBefore) WriteBytes(RecordOf(app), old);
            if (c.manifest) {
                app.PlanWrite(1, app.StagingFolder() / "a.txt", "new a");
                app.PlanWrite(1, app.Manifest(), *c.manifest);
            }
            app.PlanWrite(1, app.RestartMarker(), "1");
            EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.name;
            EXPECT_EQ(app.Launches(), 1) << c.name;
            EXPECT_FALSE(fs::exists(app.LocalStore() / "update.log.tmp")) << c.name;
            const std::optional<std::string> text = ReadBytes(RecordOf(app));
            if (c.why == nullptr) {
                EXPECT_EQ(text, recordBefore ? std::optional<std::string>(old) : std::nullopt) << c.name;
                continue;
            }
            const std::optional<READ_UPDATE_RECORD> record = ParseUpdateRecord(text.value_or(""));
            ASSERT_TRUE(record.has_value()) << c.name << ": " << text.value_or("<none>");
            ASSERT_EQ(record->steps.size(), 1u) << c.name;
            const RECORDED_STEP& step = record->steps[0];
            EXPECT_EQ(step.mode, kNoMode) << c.name;
            EXPECT_EQ(step.heldBackWord, "does-not-load") << c.name;
            EXPECT_EQ(step.heldBackText.rfind(c.why, 0), 0u) << c.name << ": " << step.heldBackText;
            EXPECT_FALSE(step.restart) << c.name;
            EXPECT_TRUE(record->entries.empty()) << c.name;
            EXPECT_EQ(ReadBytes(app.Manifest()), *c.manifest) << c.name;
            EXPECT_EQ(ReadBytes(app.StagingFolder() / "a.txt"), "new a") << c.name;
        }
    }
}

// However large the manifest, the launcher asks its size and loads none past
// the bound: the staging folder stays as staged and no restart follows.
TEST(StagedUpdateRun, AManifestPastTheBoundIsNotLoaded) {
    INSTALLED_APP app;
    const std::string manifest = ManifestOfSize({"a.txt"}, 40 * 1024 * 1024);
    app.PlanWrite(1, app.StagingFolder() / "a.txt", "new a");
    WriteBytes(app.Manifest(), manifest);
    app.PlanWrite(1, app.RestartMarker(), "1");
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 1);
    EXPECT_FALSE(fs::exists(app.Data() / "a.txt"));
    EXPECT_EQ(ReadBytes(app.StagingFolder() / "a.txt"), "new a");
    EXPECT_EQ(fs::file_size(app.Manifest()), manifest.size());
    EXPECT_EQ(ReadBytes(app.Manifest()), manifest);
    const std::optional<READ_UPDATE_RECORD> record = ParseUpdateRecord(ReadBytes(RecordOf(app)).value_or(""));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->steps.at(0).heldBackWord, "does-not-load");
}

// ---- The step called directly ----

class StagedUpdate : public ::testing::Test {
protected:
    void SetUp() override { WriteBytes(app_.Data() / "a.txt", "old a"); }
    void Stage(const std::string& name, const std::string& bytes) const {
        WriteBytes(app_.StagingFolder() / name, bytes);
    }
    void WriteManifest(const std::string& xml) const { WriteBytes(app_.Manifest(), xml); }
    void Apply() {
        ApplyStagedUpdate(LauncherPath(app_.Install()) + "\\", LauncherPath(app_.AppDataFolder()), xml_, record_);
    }
    INSTALLED_APP app_;
    XML xml_;
    UPDATE_RECORD record_;
};

TEST_F(StagedUpdate, AManifestThatDoesNotLoadRaisesAndTouchesNothing) {
    for (const std::optional<std::string>& manifest :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("<update>")}) {
        Stage("a.txt", "new a");
        if (manifest) WriteManifest(*manifest);
        const TREE data = TreeOf(app_.Data());
        const TREE staging = TreeOf(app_.StagingFolder());
        try {
            Apply();
            ADD_FAILURE() << "nothing raised";
        } catch (XML_ERROR* error) {
            EXPECT_EQ(error->code, XML_FILE_LOAD_ERROR);
            delete error;
        }
        EXPECT_EQ(TreeOf(app_.Data()), data);
        EXPECT_EQ(TreeOf(app_.StagingFolder()), staging);
        RemoveTreeForcibly(app_.StagingFolder());
    }
}

TEST_F(StagedUpdate, EachEntryIsMovedOrFailsAlone) {
    struct CASE {
        const char* name;
        std::vector<std::pair<std::string, std::string>> staged;  // below the staging folder
        std::string manifest;
        TREE changes;  // in data, against what was there
    } const cases[] = {
        {"a target without a slash", {{"c.txt", "c"}}, ManifestOf({"c.txt"}), {{"c.txt", "c"}}},
        {"a missing staged file", {{"b.txt", "b"}}, ManifestOf({"a.txt", "b.txt"}), {{"b.txt", "b"}}},
        {"the same target twice", {{"a.txt", "new a"}}, ManifestOf({"a.txt", "a.txt"}), {{"a.txt", "new a"}}},
        {"'a/b' before 'a$b'", {{"a$b", "ab"}}, ManifestOf({"a/b", "a$b"}), {{"a", "<folder>"}, {"a/b", "ab"}}},
        {"'a$b' before 'a/b'", {{"a$b", "ab"}}, ManifestOf({"a$b", "a/b"}), {{"a$b", "ab"}, {"a", "<folder>"}}},
        {"a backslash target, staged in a subfolder", {{"img/b.png", "b"}, {"img$b.png", "flat"}},
         ManifestOf({"img\\b.png"}), {{"img", "<folder>"}, {"img/b.png", "b"}}},
        {"a staged file no entry names", {{"c.txt", "c"}, {"extra.txt", "x"}}, ManifestOf({"c.txt"}), {{"c.txt", "c"}}},
        {"no file element", {{"c.txt", "c"}}, "<update><item target=\"c.txt\"/></update>", {}},
        {"an entry without a target", {{"c.txt", "c"}}, "<update><file/><file target=\"c.txt\"/></update>",
         {{"c.txt", "c"}}},
        {"a target naming a folder", {{"img", "i"}}, ManifestOf({"img"}), {{"img/keep", "k"}}},
        {"a missing staged file still has its folders made", {}, ManifestOf({"new/sub/f.txt"}),
         {{"new", "<folder>"}, {"new/sub", "<folder>"}}},
        {"a missing staged file in a folder that stands", {}, ManifestOf({"img/f.txt"}), {}},
        {"the first file element nested, nodes of every kind after it",
         {{"header.txt", "h"}, {"before.txt", "b"}, {"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"},
          {"child.txt", "c"}, {"four.txt", "4"}, {"elsewhere.txt", "e"}, {"pi.txt", "p"}},
         "<?xml version=\"1.0\"?>\n"
         "<update>\n"
         "  <header target=\"header.txt\"/>\n"
         "  <group>\n"
         "    <item target=\"before.txt\"/>\n"
         "    <file target=\"one.txt\"/>\n"
         "    text between\n"
         "    <item target=\"two.txt\"/>\n"
         "    <file name=\"no target\"/>\n"
         "    <file target=\"three.txt\"><file target=\"child.txt\"/></file>\n"
         "    <![CDATA[cdata]]>\n"
         "    <!-- comment -->\n"
         "    <?pi target=\"pi.txt\"?>\n"
         "    <file other=\"x\" target=\"four.txt\" target2=\"none\"/>\n"
         "  </group>\n"
         "  <file target=\"elsewhere.txt\"/>\n"
         "</update>\n",
         {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}, {"four.txt", "4"}}},
        // The system cannot reach a staged name past 255 bytes: no file is
        // missing, so no folder of the way is made for it.
        {"a staged name beyond the system's limit", {}, ManifestOf({"far/" + std::string(300, 'x')}), {}},
    };
    for (const CASE& c : cases) {
        RemoveTreeForcibly(app_.StagingFolder());
        RemoveTreeForcibly(app_.Data());
        WriteBytes(app_.Data() / "a.txt", "old a");
        WriteBytes(app_.Data() / "img" / "keep", "k");
        TREE expected = TreeOf(app_.Data());
        for (const auto& [name, bytes] : c.staged) Stage(name, bytes);
        WriteManifest(c.manifest);
        EXPECT_NO_THROW(Apply()) << c.name;
        for (const auto& [path, bytes] : c.changes) expected[path] = bytes;
        EXPECT_EQ(TreeOf(app_.Data()), expected) << c.name;
        EXPECT_FALSE(fs::exists(app_.StagingFolder())) << c.name;
    }
}

// A folder of the way whose name ends in a blank, or in dots beyond one, is
// read as one folder inside a path and as another at its end: the step would
// judge "img" and move into "img ". It is skipped before anything moves, as
// inspect says, whether "img" stands or not; a single final dot is read the
// same both ways and moves.
TEST_F(StagedUpdate, AFolderNameWindowsReadsTwoWaysIsSkippedBeforeAnyMove) {
    struct CASE {
        const char* target;
        bool imgStands;
        const char* outcome;
        const char* lands;  // below data, where it moved; nullptr: nowhere
    } const cases[] = {
        {"img /b.png", true, "ambiguous-folder-name", nullptr},
        {"img /b.png", false, "ambiguous-folder-name", nullptr},
        {"img../b.png", true, "ambiguous-folder-name", nullptr},
        {"img. /b.png", true, "ambiguous-folder-name", nullptr},
        {"img/sub /b.png", true, "ambiguous-folder-name", nullptr},
        {"img\\ \\b.png", true, "ambiguous-folder-name", nullptr},
        {"img./b.png", true, "moved", "img/b.png"},
        {"img/b.png ", true, "moved", "img/b.png"},
    };
    for (const CASE& c : cases) {
        RemoveTreeForcibly(app_.Data());
        RemoveTreeForcibly(app_.StagingFolder());
        fs::create_directories(app_.Data());
        if (c.imgStands) fs::create_directories(app_.Data() / "img");
        // A staged folder "img " cannot be made through the system's calls; the
        // verdict comes before the staged side is asked in any case.
        const std::string staged = WindowsNormalisedPath(std::string(StagedNameOf(c.target)));
        if (staged.find('\\') == std::string::npos) Stage(staged, "new b");
        WriteManifest(ManifestOf({c.target}));
        const TREE data = TreeOf(app_.Data());
        UPDATE_RECORD record;
        ApplyStagedUpdate(LauncherPath(app_.Install()) + "\\", LauncherPath(app_.AppDataFolder()), xml_, record);
        const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(record.Text(false));
        ASSERT_TRUE(read && read->entries.size() == 1) << c.target;
        EXPECT_EQ(read->entries[0].outcome, c.outcome) << c.target;
        if (c.lands == nullptr) {
            EXPECT_EQ(TreeOf(app_.Data()), data) << c.target;
        } else {
            EXPECT_EQ(ReadBytes(app_.Data() / c.lands), "new b") << c.target;
        }
    }
}

// A staged name of 255 bytes, the most a name may hold. Natively it moves. Wine's
// ANSI calls take no path past 259 characters, as Windows with long paths off:
// the file stands but cannot be reached, so the entry is skipped as such, not as
// a missing file whose folders are made; it is no kept entry, and goes with the
// staging folder, reached by its short name.
TEST_F(StagedUpdate, AStagedNameAtTheSystemsLimit) {
    const std::string name(251, 'x');
    Stage("far$" + name, "f");
    WriteManifest(ManifestOf({"far/" + name}));
    const TREE data = TreeOf(app_.Data());
    Apply();
    if (kOnWindows) {
        EXPECT_EQ(TreeOf(app_.Data()), data);
        ExpectRecord(record_.Text(false), {{"beyond-the-path-limit", 0, "far/" + name}}, 0, 0, 1, false, "past the limit");
        EXPECT_FALSE(fs::exists(app_.StagingFolder()));
    } else {
        EXPECT_EQ(ReadBytes(app_.Data() / "far" / name), "f");
        EXPECT_FALSE(fs::exists(app_.StagingFolder()));
    }
}

// A folder of the way past the ANSI limit on the data side while the staged
// name is short (the install lies deeper than the per-user folder): the entry
// is skipped as beyond-the-path-limit before any folder is made. Natively no
// such limit applies and it moves.
TEST(StagedUpdatePathLimit, AFolderOfTheWayPastTheLimitMakesNoFolders) {
    INSTALLED_APP app(UniqueName("app"), std::string(120, 'i'));
    XML xml;
    UPDATE_RECORD record;
    const std::size_t data = LauncherPath(app.Data()).size();
    const std::string target = std::string(kLongestShortPath + 20 - data, 'd') + "/e/f.txt";
    ASSERT_LT(LauncherPath(app.StagingFolder() / std::string(StagedNameOf(UTF8_TEXT(target)))).size(), kLongestShortPath);
    WriteBytes(app.StagingFolder() / std::string(StagedNameOf(UTF8_TEXT(target))), "f");
    WriteBytes(app.Manifest(), ManifestOf({target}));
    const TREE before = TreeOf(app.Data());
    ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
    if (kOnWindows) {
        EXPECT_EQ(TreeOf(app.Data()), before);
        ExpectRecord(record.Text(false), {{"beyond-the-path-limit", 0, target}}, 0, 0, 1, false, "past the limit");
    } else {
        EXPECT_EQ(ReadBytes(app.Data() / target), "f");
    }
}

// What could not be moved for a reason outside the update stays staged, under a
// manifest that lists only it, in order; everything else goes as before. The
// next step applies it.
TEST_F(StagedUpdate, EntriesThatCouldNotBeReplacedStayStagedInTheirOrder) {
    for (const char* name : {"b.txt", "c.txt", "e.txt"}) WriteBytes(app_.Data() / name, std::string("old ") + name);
    fs::create_directories(app_.Data() / "dir");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "dir", "e.txt", "extra.txt"})
        Stage(name, std::string("new ") + name);
    Stage("folder/inside.txt", "staged in a folder no entry names");
    WriteManifest(ManifestOf({"c.txt", "../x", "b.txt", "missing.txt", "dir", "a.txt", "e.txt"}));
    UNREPLACEABLE_FILE c(app_.Data() / "c.txt"), e(app_.Data() / "e.txt");
    if (!c.Holds() || !e.Holds()) GTEST_SKIP() << "this system cannot make a file unreplaceable (natively: root on ext4)";

    EXPECT_NO_THROW(Apply());
    // Under wine this process holds them without sharing: released to be read.
    c.Release();
    e.Release();

    EXPECT_EQ(ReadBytes(app_.Data() / "a.txt"), "new a.txt");
    EXPECT_EQ(ReadBytes(app_.Data() / "b.txt"), "new b.txt");
    EXPECT_EQ(ReadBytes(app_.Data() / "c.txt"), "old c.txt");
    EXPECT_EQ(ReadBytes(app_.Data() / "e.txt"), "old e.txt");
    EXPECT_EQ(TreeOf(app_.Data() / "dir"), TREE{});
    EXPECT_EQ(TreeOf(app_.StagingFolder()), (TREE{{"c.txt", "new c.txt"},
                                                  {"e.txt", "new e.txt"},
                                                  {"config.xml", KeptManifestOf({{"c.txt", "new c.txt"}, {"e.txt", "new e.txt"}})}}));
    const DWORD held = UNREPLACEABLE_FILE::RecordedError();
    ExpectRecord(record_.Text(false),
                 {{"kept", held, "c.txt"},
                  {"climbs-to-a-parent", 0, "../x"},
                  {"moved", 0, "b.txt"},
                  {"staged-file-missing", 0, "missing.txt"},
                  {"destination-is-a-folder", std::nullopt, "dir"},
                  {"moved", 0, "a.txt"},
                  {"kept", held, "e.txt"}},
                 2, 2, 3, false, "held");

    UPDATE_RECORD next;
    ApplyStagedUpdate(LauncherPath(app_.Install()) + "\\", LauncherPath(app_.AppDataFolder()), xml_, next);
    EXPECT_EQ(ReadBytes(app_.Data() / "c.txt"), "new c.txt");
    EXPECT_EQ(ReadBytes(app_.Data() / "e.txt"), "new e.txt");
    EXPECT_FALSE(fs::exists(app_.StagingFolder()));
    ExpectRecord(next.Text(true), {{"moved", 0, "c.txt"}, {"moved", 0, "e.txt"}}, 2, 0, 0, true, "released");
}

// The rewritten manifest gives each kept target back byte for byte through the
// launcher's reader, markup and non-ASCII bytes included.
TEST_F(StagedUpdate, KeptTargetsReadBackByteForByte) {
    std::vector<std::string> targets = {"a&b 'c'.txt", "sub/x;y &amp;.txt"};
    // Windows names hold no tab, "<", ">" or quote; this test program's own
    // ANSI calls under wine are not on the UTF-8 code page.
    if (!kOnWindows) targets.insert(targets.end(), {"t\tx<y>\"z\".txt", "\xc3\xa9t\xc3\xa9.txt"});
    std::string manifest = "<update>";
    for (const std::string& target : targets) {
        std::string escaped;
        for (const char c : target) {
            if (c == '&') escaped += "&amp;";
            else if (c == '<') escaped += "&lt;";
            else if (c == '"') escaped += "&quot;";
            else if (c == '\t') escaped += "&#9;";
            else escaped += c;
        }
        manifest += "<file target=\"" + escaped + "\"/>";
        WriteBytes(app_.Data() / fs::u8path(target), "old");
        Stage(StagedNameOf(UTF8_TEXT(target)), "new");
    }
    WriteManifest(manifest + "</update>");
    std::vector<std::unique_ptr<UNREPLACEABLE_FILE>> held;
    for (const std::string& target : targets) {
        held.push_back(std::make_unique<UNREPLACEABLE_FILE>(app_.Data() / fs::u8path(target)));
        if (!held.back()->Holds()) GTEST_SKIP() << "this system cannot make a file unreplaceable (natively: root on ext4)";
    }

    EXPECT_NO_THROW(Apply());
    held.clear();

    XML reread;
    ASSERT_EQ(reread.Load(LauncherPath(app_.Manifest())).status, pugi::status_ok);
    std::vector<std::string> kept;
    for (pugi::xml_node node = FirstManifestEntry(reread); node; node = node.next_sibling())
        kept.push_back(node.attribute("target").value());
    EXPECT_EQ(kept, targets);
    for (const std::string& target : targets)
        EXPECT_EQ(ReadBytes(app_.StagingFolder() / fs::u8path(std::string(StagedNameOf(UTF8_TEXT(target))))), "new") << target;
}

// The size is asked before anything is read: up to the bound a manifest loads,
// past it the step raises as for one that does not load, and touches nothing.
TEST_F(StagedUpdate, AManifestLoadsUpToTheBoundAndNotPastIt) {
    struct CASE {
        const char* name;
        std::string manifest;
        bool loads;
    } const cases[] = {
        {"as large as the bound", ManifestOfSize({"a.txt"}, kLargestManifest), true},
        {"a byte past the bound", ManifestOfSize({"a.txt"}, kLargestManifest + 1), false},
        {"40 MB", ManifestOfSize({"a.txt"}, 40u * 1024 * 1024), false},
        // Within the bound, a document past its budget (a node for every two or
        // three bytes) does not load either; the densest of elements alone does.
        {"empty elements up to the bound", ManifestOfMarkup("<a/>"), true},
        {"elements with text up to the bound", ManifestOfMarkup("<a>x</a>"), true},
        {"empty elements and text up to the bound", ManifestOfMarkup("<a/>x"), false},
        {"elements left open, with text", ManifestOfMarkup("x<a>"), false},
    };
    for (const CASE& c : cases) {
        RemoveTreeForcibly(app_.StagingFolder());
        WriteBytes(app_.Data() / "a.txt", "old a");
        Stage("a.txt", "new a");
        WriteManifest(c.manifest);
        ASSERT_EQ(fs::file_size(app_.Manifest()), c.manifest.size());
        const TREE staging = TreeOf(app_.StagingFolder());
        UPDATE_RECORD record;
        bool raised = false;
        try {
            ApplyStagedUpdate(LauncherPath(app_.Install()) + "\\", LauncherPath(app_.AppDataFolder()), xml_, record);
        } catch (XML_ERROR* error) {
            raised = true;
            EXPECT_EQ(error->code, XML_FILE_LOAD_ERROR);
            delete error;
        }
        EXPECT_EQ(raised, !c.loads) << c.name;
        // One that does not load is recorded as such, with nothing applied.
        EXPECT_TRUE(record.Begun()) << c.name;
        EXPECT_EQ(record.MovedCount(), c.loads ? 1u : 0u) << c.name;
        EXPECT_EQ(ReadBytes(app_.Data() / "a.txt"), c.loads ? "new a" : "old a") << c.name;
        if (c.loads) {
            EXPECT_FALSE(fs::exists(app_.StagingFolder())) << c.name;
        } else {
            EXPECT_EQ(TreeOf(app_.StagingFolder()), staging) << c.name;
        }
    }
}

// Files copied from read-only media keep the attribute: a read-only destination
// is replaced all the same, and read-only files left staged go with the folder.
TEST_F(StagedUpdate, ReadOnlyFilesNeitherBlockAMoveNorKeepTheStagingFolder) {
    MakeReadOnly(app_.Data() / "a.txt", true);
    Stage("a.txt", "new a");
    Stage("left.txt", "left");
    MakeReadOnly(app_.StagingFolder() / "left.txt", true);
    Stage("sub/other.txt", "other");
    MakeReadOnly(app_.StagingFolder() / "sub" / "other.txt", true);
    MakeReadOnly(app_.StagingFolder() / "sub", true);
    WriteManifest(ManifestOf({"a.txt"}));
    EXPECT_NO_THROW(Apply());
    EXPECT_EQ(ReadBytes(app_.Data() / "a.txt"), "new a");
    EXPECT_FALSE(fs::exists(app_.StagingFolder()));
}

// Names the system's rules read as others (a device's, one ending in a dot or a
// blank) are reached by the verbatim form of their path, so the staging folder
// goes with them. Under wine they are made the same way; natively they are
// ordinary names.
TEST_F(StagedUpdate, NamesTheSystemReadsAsOthersGoWithTheStagingFolder) {
    const auto verbatim = [](const fs::path& path) {
        const std::string launcher = LauncherPath(path);
        return kOnWindows ? "\\\\?\\" + launcher : launcher;
    };
    for (const char* name : {"CON", "nul.txt", "Aux", "COM1.log", "trail.", "blank ", "dots. ."}) {
        fs::create_directories(app_.StagingFolder());
        const std::string path = verbatim(app_.StagingFolder()) + "\\" + name;
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        CloseHandle(file);
        ASSERT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << name;
        WriteManifest("<update/>");
        Apply();
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << name;
        EXPECT_FALSE(fs::exists(app_.StagingFolder())) << name;
        RemoveTreeForcibly(app_.StagingFolder());
    }
    // A folder of such a name, and the file in it, which is reached through it
    // (natively too, the layer trims a folder's name in a plain path).
    for (const char* name : {"trail.", "dots. ."}) {
        const std::string staging = LauncherPath(app_.StagingFolder());
        const std::string folder = "\\\\?\\" + staging.substr(staging[0] == '\\' ? 1 : 0) + "\\" + name;
        fs::create_directories(app_.StagingFolder());
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << name;
        const HANDLE file = CreateFileA((folder + "\\inside.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        CloseHandle(file);
        WriteManifest("<update/>");
        Apply();
        EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << name;
        EXPECT_FALSE(fs::exists(app_.StagingFolder())) << name;
        RemoveTreeForcibly(app_.StagingFolder());
    }
}

// The removal reaches a leftover by its plain path while that is within the
// ANSI calls' limit of 259 characters (long paths off, as under wine): the
// verbatim prefix would add 4 and push a path of 256 to 259 past it. One past
// the limit, which neither form reaches, goes by its short name, which wine
// keeps as NTFS does. Natively no limit applies and every case goes.
TEST_F(StagedUpdate, ALeftoverUpToTheANSILimitGoesWithTheStagingFolder) {
    const std::size_t folder = LauncherPath(app_.StagingFolder()).size() + 1;  // and its "\\"
    for (const std::size_t length : {std::size_t{250}, std::size_t{255}, std::size_t{256}, std::size_t{257},
                                     std::size_t{259}, std::size_t{260}}) {
        ASSERT_LT(folder, length);
        const std::string name(length - folder, 'n');
        Stage(name, "left");
        Stage("sub/" + name.substr(0, name.size() - 4), "left in a folder");
        ASSERT_EQ(LauncherPath(app_.StagingFolder() / name).size(), length);
        WriteManifest("<update/>");
        Apply();
        EXPECT_FALSE(fs::exists(app_.StagingFolder())) << length;
        RemoveTreeForcibly(app_.StagingFolder());
    }
}

TEST_F(StagedUpdate, LackOfMemoryMidwayLeavesTheRestForTheNextRun) {
    // Only the middle target is long enough for its copy to fail.
    const std::string longTarget(5000, 'l');
    Stage("first.txt", "1");
    Stage("third.txt", "3");
    WriteManifest(ManifestOf({"first.txt", longTarget, "third.txt"}));
    {
        FAIL_LARGE_ALLOCATIONS failing(4096);
        EXPECT_THROW(Apply(), std::bad_alloc);
    }
    EXPECT_EQ(ReadBytes(app_.Data() / "first.txt"), "1");
    EXPECT_FALSE(fs::exists(app_.Data() / "third.txt"));
    const std::string manifest = ManifestOf({"first.txt", longTarget, "third.txt"});
    EXPECT_EQ(ReadBytes(app_.Manifest()), manifest);
    TREE staging = TreeOf(app_.StagingFolder());
    staging.erase("config.xml");
    EXPECT_EQ(staging, (TREE{{"third.txt", "3"}}));

    // Taken up again: the moved entry finds nothing, the rest is moved.
    EXPECT_NO_THROW(Apply());
    EXPECT_EQ(ReadBytes(app_.Data() / "first.txt"), "1");
    EXPECT_EQ(ReadBytes(app_.Data() / "third.txt"), "3");
    EXPECT_FALSE(fs::exists(app_.StagingFolder()));
}

// The way cache learns each folder under a number of its own: two folders
// learned one after the other, a folder under one learned before, and the data
// folder itself never share one, so what stands where a learned name would
// lead under another folder (a file, natively a link too) is still seen.
TEST(DataWays, EachFolderLearnedHasANumberOfItsOwn) {
    struct CASE {
        const char* name;
        std::vector<std::string> learned;  // targets judged first, their folders standing
        const char* target;                // then judged: a file or a link stands at its first folder's child
        bool link;
        ENTRY_VERDICT verdict;
    } const cases[] = {
        {"a folder learned first, its child name under the data folder", {"a/sub/x/f"}, "sub/x/f", false,
         ENTRY_VERDICT::FILE_IN_THE_WAY},
        {"two folders one after the other", {"a/x/f", "b/f"}, "b/x/f", false, ENTRY_VERDICT::FILE_IN_THE_WAY},
        {"a folder under one learned before", {"a/f", "a/b/f", "c/f"}, "c/b/f", false, ENTRY_VERDICT::FILE_IN_THE_WAY},
        {"a link under the data folder", {"a/sub/x/f"}, "sub/x/f", true, ENTRY_VERDICT::LINK_ON_THE_WAY},
        {"a link under the second folder", {"a/x/f", "b/f"}, "b/x/f", true, ENTRY_VERDICT::LINK_ON_THE_WAY},
    };
    for (const CASE& c : cases) {
        if (c.link && kOnWindows) continue;  // wine makes no links
        INSTALLED_APP app;
        TEMP_FOLDER outside;
        const ANSI_TEXT data = LauncherPath(app.Data()) + "\\\\";
        const ANSI_TEXT staging = LauncherPath(app.StagingFolder());
        DATA_WAYS ways(data);
        for (const std::string& target : c.learned) {
            fs::create_directories((app.Data() / target).parent_path());
            WriteBytes(app.StagingFolder() / std::string(StagedNameOf(UTF8_TEXT(target))), "f");
            const ENTRY_PLAN plan = ways.Judge(StagedEntryOf(staging, data, UTF8_TEXT(target)));
            ASSERT_EQ(VerdictName(plan.verdict), std::string("move")) << c.name << ": " << target;
            ASSERT_FALSE(plan.makeFolders) << c.name << ": " << target;
        }
        // What stands where the target's last folder belongs.
        const std::string target = c.target;
        const fs::path second = app.Data() / target.substr(0, target.rfind('/'));
        fs::create_directories(second.parent_path());
        if (c.link) fs::create_directory_symlink(outside.Path(), second);
        else WriteBytes(second, "a file");
        WriteBytes(app.StagingFolder() / std::string(StagedNameOf(UTF8_TEXT(target))), "f");
        const ENTRY_PLAN plan = ways.Judge(StagedEntryOf(staging, data, UTF8_TEXT(target)));
        EXPECT_EQ(VerdictName(plan.verdict), std::string(VerdictName(c.verdict))) << c.name;
    }
}

TEST(StagedUpdateTraversal, ATargetClimbingToAParentIsSkipped) {
    const char* const targets[] = {
        "../../x", "img/../../x", "..\\..\\x", "..\\x", "img\\..\\..\\x", ".. /.. /x", "... /x", ".../x",
        "..",      "img/..",      "a/...",
    };
    for (const char* target : targets) {
        INSTALLED_APP app;
        XML xml;
        UPDATE_RECORD record;
        // Where the target leads, with the folders resolved as Windows resolves them.
        for (const fs::path& place : {app.Root() / "x", app.Install() / "x", app.AppDataFolder() / "x",
                                      app.LocalStore() / "x"})
            WriteBytes(place, "outside " + place.parent_path().filename().string());
        fs::create_directories(app.Data() / "img");
        // A target with "\" takes its source from where it leads: one of the places above.
        // It stands under the name Windows gives it ("img$.." is "img$").
        const std::string stagedName = StagedNameOf(target);
        if (stagedName.find('\\') == std::string::npos && stagedName != "..")
            WriteBytes(app.StagingFolder() / WindowsNormalisedPath(stagedName), "staged");
        WriteBytes(app.StagingFolder() / "ok.txt", "ok");
        WriteBytes(app.Manifest(), ManifestOf({target, "ok.txt"}));
        const std::vector<fs::path> ours = {app.Data(), app.StagingFolder()};
        const TREE root = TreeOf(app.Root(), ours);
        const TREE appData = TreeOf(app.AppDataFolder(), ours);
        TREE data = TreeOf(app.Data());

        EXPECT_NO_THROW(
            ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record));

        EXPECT_EQ(TreeOf(app.Root(), ours), root) << target;
        EXPECT_EQ(TreeOf(app.AppDataFolder(), ours), appData) << target;
        data["ok.txt"] = "ok";  // the next entry was handled
        EXPECT_EQ(TreeOf(app.Data()), data) << target;
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << target;
    }
}

// A link on the way from the staging folder to a staged file, or from data to a
// destination, would let the move take or put a file outside them.
TEST(StagedUpdateLinks, NoMovePassesThroughALink) {
    if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
    struct CASE {
        const char* name;
        std::vector<std::pair<std::string, std::string>> folderLinks;  // below the install folder or staging
        std::vector<std::pair<std::string, std::string>> staged;
        std::vector<std::string> targets;
        TREE changes;  // in data
    } const cases[] = {
        {"a staged folder that is a link", {{"staging/link", "folder"}}, {}, {"link\\f"}, {}},
        {"a staged link moved in, then written through",
         {{"staging/evil", "folder"}},
         {{"evil$x", "x"}},
         {"evil", "evil/x"},
         {{"evil", "<folder>"}, {"evil/x", "x"}}},
        {"a link already in data", {{"data/linked", "folder"}}, {{"linked$y", "y"}}, {"linked/y"}, {}},
        {"a one-character link first on the way", {{"data/x", "folder"}}, {{"x$y", "y"}}, {"x/y"}, {}},
        {"a one-character link first on the way, a folder beyond it", {{"data/x", "folder"}}, {{"x$sub$y", "y"}},
         {"x/sub/y"}, {}},
        {"a link further down in data", {{"data/img/linked", "folder"}}, {{"img$linked$sub$y", "y"}},
         {"img/linked/sub/y"}, {}},
        // A junction needs no privilege on Windows: a staged folder carrying one
        // would put a way out of data into it.
        {"a staged folder holding a link", {{"staging/pack/inner", "folder"}}, {{"pack/plain", "p"}}, {"pack"}, {}},
        {"a staged folder holding a link deeper down", {{"staging/pack/sub/inner", "folder"}}, {{"pack/plain", "p"}},
         {"pack"}, {}},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        XML xml;
        UPDATE_RECORD record;
        TEMP_FOLDER outside;
        WriteBytes(outside.Path() / "folder" / "f", "outside f");
        WriteBytes(outside.Path() / "folder" / "sub" / "keep", "keep");
        const TREE outsideBefore = TreeOf(outside.Path());
        fs::create_directories(app.Data() / "img");
        fs::create_directories(app.StagingFolder());
        for (const auto& [where, to] : c.folderLinks) {
            const fs::path base = where.rfind("staging/", 0) == 0 ? app.StagingFolder() : app.Data();
            const fs::path link = base / where.substr(where.find('/') + 1);
            fs::create_directories(link.parent_path());
            fs::create_directory_symlink(outside.Path() / to, link);
        }
        TREE data = TreeOf(app.Data());
        for (const auto& [name, bytes] : c.staged) WriteBytes(app.StagingFolder() / name, bytes);
        WriteBytes(app.Manifest(), ManifestOf(c.targets));

        ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);

        EXPECT_EQ(TreeOf(outside.Path()), outsideBefore) << c.name;
        for (const auto& [path, bytes] : c.changes) data[path] = bytes;
        EXPECT_EQ(TreeOf(app.Data()), data) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(app.StagingFolder()))) << c.name;
    }
}

// A move changes names, never a file: a staged file that is another name of a
// file outside moves as any other, and the file keeps its content and its
// attributes. Across volumes it is copied; its read-only name in the staging
// folder then stays, since only a change of the file would let it go.
TEST(StagedUpdateLinks, AStagedFileWithOtherNamesMovesAndIsNeverChanged) {
    struct CASE {
        const char* name;
        const char* target;
        const char* linkedName;  // the staged name that is another name of the outside file
        bool readOnly;           // the outside file
        bool acrossVolumes;
        const char* lands;       // below data, the outside file's bytes
    } const cases[] = {
        {"a staged file", "a.txt", "a.txt", false, false, "a.txt"},
        {"a read-only staged file", "a.txt", "a.txt", true, false, "a.txt"},
        {"inside a staged folder", "pack", "pack/x", false, false, "pack/x"},
        {"read-only inside a staged folder", "pack", "pack/x", true, false, "pack/x"},
        {"a staged file copied across volumes", "a.txt", "a.txt", false, true, "a.txt"},
        {"a read-only staged file copied across volumes", "a.txt", "a.txt", true, true, "a.txt"},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app = c.acrossVolumes ? INSTALLED_APP(UniqueName("app"), "app", OtherVolume()) : INSTALLED_APP();
        XML xml;
        TEMP_FOLDER outside;
        WriteBytes(outside.Path() / "file", "outside");
        if (c.readOnly) MakeReadOnly(outside.Path() / "file", true);
        WriteBytes(app.Data() / "a.txt", "old a");
        WriteBytes(app.StagingFolder() / "pack" / "plain", "p");
        fs::create_hard_link(outside.Path() / "file", app.StagingFolder() / c.linkedName);
        WriteBytes(app.Manifest(), ManifestOf({c.target}));

        UPDATE_RECORD record;
        ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);

        EXPECT_EQ(ReadBytes(app.Data() / c.lands), "outside") << c.name;
        EXPECT_EQ(ReadBytes(outside.Path() / "file"), "outside") << c.name;
        const fs::perms perms = fs::status(outside.Path() / "file").permissions();
        EXPECT_EQ((perms & fs::perms::owner_write) == fs::perms::none, c.readOnly) << c.name;
        // Copied, the staged name goes where its attribute lets it; a read-only one stays.
        const bool stays = c.acrossVolumes && c.readOnly;
        EXPECT_EQ(fs::exists(app.StagingFolder() / c.linkedName), stays) << c.name;
        if (c.readOnly) MakeReadOnly(outside.Path() / "file", false);
        RemoveTreeForcibly(app.StagingFolder());
    }
}

// Clearing the read-only attribute changes the file, not the name: a read-only
// file in data that is another name of a file outside keeps the attribute,
// whichever way the step meets it. Only its name is replaced or dropped, and
// where nothing but a change of the file would let it go, it stays.
TEST(StagedUpdateLinks, AReadOnlyFileWithOtherNamesKeepsItsAttribute) {
    struct CASE {
        const char* name;
        const char* linked;  // below data: the other name of the outside file
        bool asCopyRecord;   // the copy record names it, else the manifest does
    } const cases[] = {
        {"a destination", "a.txt", false},
        {"a destination in a folder", "img/b.png", false},
        {"a torn copy the record names", "~upd00000000.tmp", true},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        XML xml;
        UPDATE_RECORD record;
        TEMP_FOLDER outside;
        WriteBytes(outside.Path() / "file", "outside");
        MakeReadOnly(outside.Path() / "file", true);
        fs::create_directories((app.Data() / c.linked).parent_path());
        fs::create_hard_link(outside.Path() / "file", app.Data() / c.linked);
        if (c.asCopyRecord) {
            WriteBytes(app.StagingFolder() / "~copying", LauncherPath(app.Data() / c.linked));
            WriteBytes(app.Manifest(), "<update/>");
        } else {
            WriteBytes(app.StagingFolder() / std::string(StagedNameOf(c.linked)), "new");
            WriteBytes(app.Manifest(), ManifestOf({c.linked}));
        }
        ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
        EXPECT_EQ(ReadBytes(outside.Path() / "file"), "outside") << c.name;
        const fs::perms perms = fs::status(outside.Path() / "file").permissions();
        EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none) << c.name;
        if (!c.asCopyRecord) {
            // Wine replaces a read-only name where Windows and the POSIX layer
            // refuse to: there it lands, here it waits for the next start.
            const std::optional<std::string> landed = ReadBytes(app.Data() / c.linked);
            if (landed == std::optional<std::string>("new")) {
                EXPECT_TRUE(kOnWindows) << c.name;
            } else {
                EXPECT_EQ(landed, "outside") << c.name;
                ExpectRecord(record.Text(false), {{"kept", ERROR_ACCESS_DENIED, c.linked}}, 0, 1, 0, false, c.name);
                EXPECT_EQ(ReadBytes(app.StagingFolder() / std::string(StagedNameOf(c.linked))), "new") << c.name;
            }
        }
        MakeReadOnly(outside.Path() / "file", false);
    }
}

TEST(StagedUpdateLinks, AStagedLinkToAFileIsNotMovedIn) {
    if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
    INSTALLED_APP app;
    XML xml;
    UPDATE_RECORD record;
    TEMP_FOLDER outside;
    WriteBytes(outside.Path() / "file", "outside");
    WriteBytes(app.Data() / "a.txt", "old a");
    fs::create_directories(app.StagingFolder());
    fs::create_symlink(outside.Path() / "file", app.StagingFolder() / "a.txt");
    WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
    ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
    EXPECT_FALSE(fs::is_symlink(app.Data() / "a.txt"));
    EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "old a");
    EXPECT_EQ(ReadBytes(outside.Path() / "file"), "outside");
    EXPECT_FALSE(fs::exists(fs::symlink_status(app.StagingFolder())));
}

TEST(StagedUpdateLinks, ALinkAtTheDestinationIsReplacedNotWrittenThrough) {
    if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
    INSTALLED_APP app;
    XML xml;
    UPDATE_RECORD record;
    TEMP_FOLDER outside;
    WriteBytes(outside.Path() / "file", "outside");
    fs::create_symlink(outside.Path() / "file", app.Data() / "a.txt");
    WriteBytes(app.StagingFolder() / "a.txt", "new a");
    WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
    ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
    EXPECT_FALSE(fs::is_symlink(app.Data() / "a.txt"));
    EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "new a");
    EXPECT_EQ(ReadBytes(outside.Path() / "file"), "outside");
}

TEST(StagedUpdateLinks, ALinkInTheStagingFolderIsRemovedAndItsTargetSurvives) {
    if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
    INSTALLED_APP app;
    XML xml;
    UPDATE_RECORD record;
    TEMP_FOLDER outside;
    WriteBytes(outside.Path() / "keep", "keep");
    WriteBytes(outside.Path() / "sub" / "deeper", "deeper");
    const TREE before = TreeOf(outside.Path());
    WriteBytes(app.StagingFolder() / "a.txt", "new a");
    fs::create_directory_symlink(outside.Path(), app.StagingFolder() / "link");
    WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
    ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
    EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "new a");
    EXPECT_FALSE(fs::exists(fs::symlink_status(app.StagingFolder())));
    EXPECT_EQ(TreeOf(outside.Path()), before);
}

}  // namespace
