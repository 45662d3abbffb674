// Two launchers at once: a second start while the first one's host still runs
// (and stages an update) only starts the host, which hands over and exits.
#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "support/installed_app.h"
#include "update/staged_entry.h"

namespace {

const DWORD kBound = 60000;  // ms: only for a test whose other side never comes

// The data tree without the test host's own files.
TREE DataOf(const INSTALLED_APP& app) {
    return TreeOf(app.Data(), {app.Data() / "host-log.txt", app.Data() / "host-plan.txt"});
}

TEST(TwoLaunchers, TheSecondLeavesTheMarkerAndTheStagingToTheFirst) {
    INSTALLED_APP app;
    const std::vector<std::string> targets = {"a.txt", "img/b.png", "img/sub/c.png", "d.txt"};
    for (const std::string& target : targets) WriteBytes(app.Data() / target, "old " + target);
    const TREE before = DataOf(app);
    const fs::path halfStaged = app.Root() / "half staged";
    const fs::path goOn = app.Root() / "go on";

    // The first launcher's host writes the manifest, the marker and half the
    // files, waits until the second launcher has come and gone, stages the rest.
    app.PlanWrite(1, app.Manifest(), ManifestOf(targets));
    app.PlanWrite(1, app.RestartMarker(), "1");
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i == targets.size() / 2) {
            app.PlanWrite(1, halfStaged, "");
            app.PlanWait(1, goOn);
        }
        app.PlanWrite(1, app.StagingFolder() / fs::u8path(std::string(StagedNameOf(targets[i]))), "new " + targets[i]);
    }
    // Launch 2 is the second launcher's host, which exits at once; launch 3 the
    // first launcher's restart, which sees what it was given.
    for (const std::string& target : targets) app.PlanRead(3, app.Data() / target);

    RUNNING_PROGRAM first = app.Start();
    ASSERT_TRUE(PollUntil(kBound, [&] { return fs::exists(halfStaged); }));
    const TREE stagedSoFar = TreeOf(app.LocalStore());
    ASSERT_EQ(stagedSoFar.count("restart"), 1u);

    EXPECT_EQ(RunProgram(app.Install() / kLauncherProgram), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);  // just the one: it consumed no marker
    EXPECT_EQ(TreeOf(app.LocalStore()), stagedSoFar);
    EXPECT_EQ(DataOf(app), before);

    WriteBytes(goOn, "");
    EXPECT_EQ(first.Wait(kBound), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 3);
    for (const std::string& target : targets)
        EXPECT_EQ(app.ReadSeen(3, app.Data() / target), "new " + target) << target;
    EXPECT_FALSE(fs::exists(app.StagingFolder()));
    EXPECT_FALSE(fs::exists(app.RestartMarker()));
}

TEST(TwoLaunchers, AnotherApplicationsLauncherDoesItsOwnHousekeepingMeanwhile) {
    INSTALLED_APP busy, other;
    const fs::path waiting = busy.Root() / "waiting";
    const fs::path goOn = busy.Root() / "go on";
    busy.PlanWrite(1, waiting, "");
    busy.PlanWait(1, goOn);
    WriteBytes(other.Data() / "a.txt", "old");
    other.PlanWrite(1, other.StagingFolder() / "a.txt", "new");
    other.PlanWrite(1, other.Manifest(), ManifestOf({"a.txt"}));
    other.PlanWrite(1, other.RestartMarker(), "1");

    RUNNING_PROGRAM first = busy.Start();
    ASSERT_TRUE(PollUntil(kBound, [&] { return fs::exists(waiting); }));
    EXPECT_EQ(other.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(other.Launches(), 2);
    EXPECT_EQ(ReadBytes(other.Data() / "a.txt"), "new");
    EXPECT_FALSE(fs::exists(other.StagingFolder()));

    WriteBytes(goOn, "");
    EXPECT_EQ(first.Wait(kBound), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(busy.Launches(), 1);
}

}  // namespace
