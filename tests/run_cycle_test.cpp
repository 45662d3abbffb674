// The launcher end to end: the real executable in a temporary install folder,
// with the test runtime host as data\data.run.
#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "support/installed_app.h"

namespace {

TEST(RunCycle, WithoutMarkerTheHostRunsOnce) {
    INSTALLED_APP app;
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 1);
}

TEST(RunCycle, OnlyExactlyOneAsksForARestart) {
    struct CASE {
        std::string marker;
        int launches;
    } const cases[] = {
        {"1", 2},
        {std::string("1\0\0\0", 4), 2},
        {"1\r\n", 1},
        {"1\n", 1},
        {"1 ", 1},
        {" 1", 1},
        {"01", 1},
        {std::string("\0" "1", 2), 1},
        {"", 1},
        {"2", 1},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        app.PlanWrite(1, app.Manifest(), "<update/>");
        app.PlanWrite(1, app.RestartMarker(), c.marker);
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << Hex(c.marker);
        EXPECT_EQ(app.Launches(), c.launches) << "marker " << Hex(c.marker);
        EXPECT_FALSE(fs::exists(app.RestartMarker())) << "marker " << Hex(c.marker) << " was not consumed";
    }
}

TEST(RunCycle, MarkerLeftByAnEarlierRunIsConsumedAfterTheFirstLaunch) {
    INSTALLED_APP app;
    WriteBytes(app.RestartMarker(), "1");
    WriteBytes(app.Manifest(), "<update/>");
    app.PlanRead(1, app.RestartMarker());
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.ReadSeen(1, app.RestartMarker()), "1");  // the host saw it: read only after the launch
    EXPECT_EQ(app.Launches(), 2);
    EXPECT_FALSE(fs::exists(app.RestartMarker()));
}

TEST(RunCycle, NeverAThirdLaunch) {
    INSTALLED_APP app;
    for (int launch = 1; launch <= 3; ++launch) app.PlanRestart(launch);
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);
    EXPECT_FALSE(fs::exists(app.RestartMarker()));  // the second launch's marker was consumed too
}

TEST(RunCycle, HostExitCodeIsNotTheLaunchers) {
    INSTALLED_APP app;
    app.PlanExit(1, 7);
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 1);
}

TEST(RunCycle, MissingHostIsNoFailure) {
    INSTALLED_APP app;
    app.RemoveHost();
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 0);
}

TEST(RunCycle, MissingHostStillConsumesAMarkerLeftFromBefore) {
    INSTALLED_APP app;
    app.RemoveHost();
    WriteBytes(app.RestartMarker(), "1");
    WriteBytes(app.Manifest(), "<update/>");
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_FALSE(fs::exists(app.RestartMarker()));
}

TEST(RunCycle, MarkerThatCannotBeOpenedStaysAndAsksForNothing) {
    INSTALLED_APP app;
    fs::create_directories(app.RestartMarker());  // a folder in the marker's place
    WriteBytes(app.Manifest(), "<update/>");
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 1);
    EXPECT_TRUE(fs::is_directory(app.RestartMarker()));
}

TEST(RunCycle, CorruptDescriptorEndsBeforeAnyLaunch) {
    struct CASE {
        const char* name;
        std::optional<std::string> descriptor;  // nothing: no file at all
    } const cases[] = {
        {"missing", std::nullopt},
        {"empty", std::string()},
        {"malformed", std::string("<application><id>x</id>")},
        {"not xml", std::string("just text")},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        if (c.descriptor) app.WriteDescriptor(*c.descriptor);
        else fs::remove(app.Descriptor());
        WriteBytes(app.RestartMarker(), "1");
        WriteBytes(app.Manifest(), "<update/>");
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_CORRUPT_APPLICATION)) << c.name;
        EXPECT_EQ(app.Launches(), 0) << c.name;
        EXPECT_EQ(ReadBytes(app.RestartMarker()), "1") << c.name << ": marker touched";
        EXPECT_TRUE(fs::exists(app.Manifest())) << c.name << ": staging touched";
    }
}

TEST(RunCycle, EmptyIdUsesTheAppDataRootItself) {
    INSTALLED_APP app("");
    app.WriteDescriptor("<application><id></id></application>");
    // The marker lies directly below the AppData root: root + "\\Local Store\\restart".
    app.PlanRestart(1);
    app.PlanRead(2, app.AppDataRoot() / "Local Store" / "restart");
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);
    EXPECT_FALSE(fs::exists(app.AppDataRoot() / "Local Store" / "restart"));
    RemoveTreeForcibly(app.AppDataRoot() / "Local Store");
}

TEST(RunCycle, WithoutAppDataNoPerUserFileIsTouched) {
    INSTALLED_APP app;
    char saved[4096] = {};
    const bool hadValue = GetEnvironmentVariableA("AppData", saved, sizeof saved) > 0;
    // Where a launcher without AppData would look: the root of the current drive.
    const fs::path rootStore = fs::path(kOnWindows ? "\\" : "/") / app.Id() / "Local Store";
    std::error_code error;
    fs::create_directories(rootStore, error);
    if (error) GTEST_SKIP() << "cannot write below the root here: " << error.message();
    WriteBytes(rootStore / "restart", "1");
    WriteBytes(rootStore / "update" / "config.xml", "<update/>");

    ASSERT_TRUE(SetEnvironmentVariableA("AppData", nullptr));
    const DWORD status = app.Run();
    if (hadValue) SetEnvironmentVariableA("AppData", saved);

    EXPECT_EQ(status, ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 1);
    EXPECT_EQ(ReadBytes(rootStore / "restart"), "1");
    EXPECT_TRUE(fs::exists(rootStore / "update" / "config.xml"));
    RemoveTreeForcibly(rootStore.parent_path());
}

TEST(RunCycle, InstallFolderLongerThanAWindowsPath) {
    if (kOnWindows) GTEST_SKIP() << "paths beyond 259 bytes are a native-build case";
    const std::string component(90, 'x');
    INSTALLED_APP app(UniqueName("app"), component + "/" + component + "/" + component);
    ASSERT_GT(LauncherPath(app.Install()).size(), 259u);
    app.PlanRestart(1);
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);  // the host was found under the full folder
}

}  // namespace
