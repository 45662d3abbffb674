// The update step on real install folders and the real per-user folder (the
// wine prefix's AppData under wine): first through the launcher with the test
// runtime host, then called directly for the finer cases.
#include <gtest/gtest.h>

#include <new>

#include "core/exit_codes.h"
#include "names/windows_names.h"
#include "support/allocation_failure.h"
#include "support/installed_app.h"
#include "update/staged_entry.h"
#include "update/staged_update.h"

namespace {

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

// ---- The step called directly ----

class StagedUpdate : public ::testing::Test {
protected:
    void SetUp() override { WriteBytes(app_.Data() / "a.txt", "old a"); }
    void Stage(const std::string& name, const std::string& bytes) const {
        WriteBytes(app_.StagingFolder() / name, bytes);
    }
    void WriteManifest(const std::string& xml) const { WriteBytes(app_.Manifest(), xml); }
    void Apply() {
        ApplyStagedUpdate(LauncherPath(app_.Install()) + "\\", LauncherPath(app_.AppDataFolder()), xml_);
    }
    INSTALLED_APP app_;
    XML xml_;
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

TEST(StagedUpdateTraversal, ATargetClimbingToAParentIsSkipped) {
    const char* const targets[] = {
        "../../x", "img/../../x", "..\\..\\x", "..\\x", "img\\..\\..\\x", ".. /.. /x", "... /x", ".../x",
        "..",      "img/..",      "a/...",
    };
    for (const char* target : targets) {
        INSTALLED_APP app;
        XML xml;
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
            ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml));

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
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        XML xml;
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

        ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml);

        EXPECT_EQ(TreeOf(outside.Path()), outsideBefore) << c.name;
        for (const auto& [path, bytes] : c.changes) data[path] = bytes;
        EXPECT_EQ(TreeOf(app.Data()), data) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(app.StagingFolder()))) << c.name;
    }
}

TEST(StagedUpdateLinks, AStagedLinkToAFileIsNotMovedIn) {
    if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
    INSTALLED_APP app;
    XML xml;
    TEMP_FOLDER outside;
    WriteBytes(outside.Path() / "file", "outside");
    WriteBytes(app.Data() / "a.txt", "old a");
    fs::create_directories(app.StagingFolder());
    fs::create_symlink(outside.Path() / "file", app.StagingFolder() / "a.txt");
    WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
    ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml);
    EXPECT_FALSE(fs::is_symlink(app.Data() / "a.txt"));
    EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "old a");
    EXPECT_EQ(ReadBytes(outside.Path() / "file"), "outside");
    EXPECT_FALSE(fs::exists(fs::symlink_status(app.StagingFolder())));
}

TEST(StagedUpdateLinks, ALinkAtTheDestinationIsReplacedNotWrittenThrough) {
    if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
    INSTALLED_APP app;
    XML xml;
    TEMP_FOLDER outside;
    WriteBytes(outside.Path() / "file", "outside");
    fs::create_symlink(outside.Path() / "file", app.Data() / "a.txt");
    WriteBytes(app.StagingFolder() / "a.txt", "new a");
    WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
    ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml);
    EXPECT_FALSE(fs::is_symlink(app.Data() / "a.txt"));
    EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "new a");
    EXPECT_EQ(ReadBytes(outside.Path() / "file"), "outside");
}

TEST(StagedUpdateLinks, ALinkInTheStagingFolderIsRemovedAndItsTargetSurvives) {
    if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
    INSTALLED_APP app;
    XML xml;
    TEMP_FOLDER outside;
    WriteBytes(outside.Path() / "keep", "keep");
    WriteBytes(outside.Path() / "sub" / "deeper", "deeper");
    const TREE before = TreeOf(outside.Path());
    WriteBytes(app.StagingFolder() / "a.txt", "new a");
    fs::create_directory_symlink(outside.Path(), app.StagingFolder() / "link");
    WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
    ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml);
    EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "new a");
    EXPECT_FALSE(fs::exists(fs::symlink_status(app.StagingFolder())));
    EXPECT_EQ(TreeOf(outside.Path()), before);
}

}  // namespace
