// The launcher end to end: the real executable in a temporary install folder,
// with the test runtime host as data\data.run.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

#include "core/exit_codes.h"
#include "support/installed_app.h"
#include "support/test_drive.h"

#if !LAUNCHER_TESTS_ON_WINDOWS
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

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

// What the host does and what it finds decide the launches and the exit code.
// A marker left before the run is read only after the first launch; one that
// is consumed is gone, whatever it held.
TEST(RunCycle, TheSituationDecidesLaunchesAndExitCode) {
    enum class MARKER { GONE, STAYS };
    struct CASE {
        const char* name;
        std::function<void(INSTALLED_APP&)> arrange;
        int exitCode;
        int launches;
        MARKER marker;
        bool manifestStays;
    };
    const auto leftFromBefore = [](INSTALLED_APP& app) {
        WriteBytes(app.RestartMarker(), "1");
        WriteBytes(app.Manifest(), "<update/>");
    };
    const auto corrupt = [leftFromBefore](std::optional<std::string> descriptor) {
        return [leftFromBefore, descriptor](INSTALLED_APP& app) {
            if (descriptor) app.WriteDescriptor(*descriptor);
            else fs::remove(app.Descriptor());
            leftFromBefore(app);
        };
    };
    const CASE cases[] = {
        {"nothing left, nothing staged", [](INSTALLED_APP&) {}, EXIT_DONE, 1, MARKER::GONE, false},
        {"the host ends with its own code", [](INSTALLED_APP& app) { app.PlanExit(1, 7); }, EXIT_DONE, 1,
         MARKER::GONE, false},
        {"every launch asks for a restart",
         [](INSTALLED_APP& app) {
             for (int launch = 1; launch <= 3; ++launch) app.PlanRestart(launch);
         },
         EXIT_DONE, 2, MARKER::GONE, false},  // never a third; the second launch's marker is consumed too
        {"a marker left by an earlier run", leftFromBefore, EXIT_DONE, 2, MARKER::GONE, false},
        {"no host", [](INSTALLED_APP& app) { app.RemoveHost(); }, EXIT_DONE, 0, MARKER::GONE, false},
        {"no host, a marker left by an earlier run",
         [leftFromBefore](INSTALLED_APP& app) {
             app.RemoveHost();
             leftFromBefore(app);
         },
         EXIT_DONE, 0, MARKER::GONE, false},
        {"a folder in the marker's place",
         [](INSTALLED_APP& app) {
             fs::create_directories(app.RestartMarker());
             WriteBytes(app.Manifest(), "<update/>");
         },
         EXIT_DONE, 1, MARKER::STAYS, false},
        // The descriptor fails before any launch: nothing per-user is touched.
        {"no descriptor", corrupt(std::nullopt), EXIT_CORRUPT_APPLICATION, 0, MARKER::STAYS, true},
        {"an empty descriptor", corrupt(std::string()), EXIT_CORRUPT_APPLICATION, 0, MARKER::STAYS, true},
        {"a malformed descriptor", corrupt(std::string("<application><id>x</id>")), EXIT_CORRUPT_APPLICATION, 0,
         MARKER::STAYS, true},
        {"a descriptor that is not xml", corrupt(std::string("just text")), EXIT_CORRUPT_APPLICATION, 0,
         MARKER::STAYS, true},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        c.arrange(app);
        const bool markerFile = fs::is_regular_file(app.RestartMarker());
        const std::optional<std::string> marker = markerFile ? ReadBytes(app.RestartMarker()) : std::nullopt;
        app.PlanRead(1, app.RestartMarker());
        EXPECT_EQ(app.Run(), ExitStatusOf(c.exitCode)) << c.name;
        EXPECT_EQ(app.Launches(), c.launches) << c.name;
        if (markerFile && c.launches > 0) {
            EXPECT_EQ(app.ReadSeen(1, app.RestartMarker()), marker) << c.name << ": read before the first launch";
        }
        if (c.marker == MARKER::GONE) {
            EXPECT_FALSE(fs::exists(app.RestartMarker())) << c.name << ": the marker was not consumed";
        } else if (markerFile) {
            EXPECT_EQ(ReadBytes(app.RestartMarker()), marker) << c.name << ": the marker was touched";
        } else {
            EXPECT_TRUE(fs::is_directory(app.RestartMarker())) << c.name;
        }
        EXPECT_EQ(fs::exists(app.Manifest()), c.manifestStays) << c.name;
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

// A system that never reports the launcher's own path, through a stand-in for the
// call in a build of the launcher of its own: exit code 2, and nothing started or
// touched, whether the call fails or keeps cutting the path to the buffer. The
// buffer grew by 260 bytes from call to call before the launcher gave up. The
// install folder is the current one, where an empty install folder would lead.
TEST(RunCycle, AModulePathNeverReportedEndsBeforeAnything) {
    for (const char* mode : {"fails", "cut"}) {
        INSTALLED_APP app;
        fs::copy_file(ProgramFolder() / (std::string("launcher_without_module_path") + kExeSuffix),
                      app.Install() / kLauncherProgram, fs::copy_options::overwrite_existing);
        WriteBytes(app.RestartMarker(), "1");
        WriteBytes(app.Manifest(), "<update/>");
        const fs::path calls = app.Root() / "calls.txt";
        DWORD status;
        {
            const SCOPED_VARIABLE failing("MODULE_PATH_STAND_IN", mode);
            const SCOPED_VARIABLE recorded("MODULE_PATH_STAND_IN_CALLS", calls.string());
            const SCOPED_CURRENT_FOLDER here(app.Install());
            status = app.Run();
        }

        EXPECT_EQ(status, ExitStatusOf(EXIT_NO_MODULE_PATH)) << mode;
        EXPECT_EQ(app.Launches(), 0) << mode;
        EXPECT_EQ(ReadBytes(app.RestartMarker()), "1") << mode;
        EXPECT_TRUE(fs::exists(app.Manifest())) << mode;
        std::istringstream lines(ReadBytes(calls).value_or(""));
        std::vector<unsigned long> sizes;
        for (unsigned long size; lines >> size;) sizes.push_back(size);
        ASSERT_GT(sizes.size(), 1u) << mode << ": the call was not repeated";
        for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], 260 * (i + 1)) << mode << ", call " << i;
    }
}

// Without AppData the per-user storage would be "\" and the id, at the root of
// the current drive, where any local user can write: the launcher touches
// nothing there. The drive is a stand-in; the first case, with AppData rooted
// on it, shows that the launcher's "\" is that drive's root.
TEST(RunCycle, WithoutAppDataNothingAtTheDrivesRootIsTouched) {
    const TEST_DRIVE drive;
    if (!drive.Available())
        GTEST_SKIP() << "no test drive: LAUNCHER_TEST_DRIVE (set by the wine-run wrapper) names none";
    struct CASE {
        const char* name;
        bool appData;  // AppData is "\" and a folder: a per-user folder from the drive's root
        int launches;
    } const cases[] = {
        {"AppData from the drive's root", true, 2},
        {"no AppData", false, 1},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app(UniqueName("app"), "app", drive.InstallBase());
        const std::string appData = c.appData ? UniqueName("appdata") : std::string();
        const fs::path top = drive.Root() / (c.appData ? appData : app.Id());
        const fs::path store = (c.appData ? top / app.Id() : top) / "Local Store";
        WriteBytes(store / "restart", "1");
        WriteBytes(store / "update" / "config.xml", "<update/>");

        DWORD status;
        {
            const std::optional<std::string> value = c.appData ? std::optional<std::string>("\\" + appData) : std::nullopt;
            const SCOPED_VARIABLE variable("AppData", value);
            status = drive.Run(app);
        }

        EXPECT_EQ(status, ExitStatusOf(EXIT_DONE)) << c.name;
        EXPECT_EQ(app.Launches(), c.launches) << c.name;
        if (c.appData) {
            EXPECT_FALSE(fs::exists(store / "restart")) << c.name << ": the marker was not consumed";
            EXPECT_FALSE(fs::exists(store / "update")) << c.name << ": the update was not applied";
        } else {
            EXPECT_EQ(ReadBytes(store / "restart"), "1") << c.name;
            EXPECT_TRUE(fs::exists(store / "update" / "config.xml")) << c.name;
        }
        RemoveTreeForcibly(top);
    }
}

TEST(RunCycle, InstallFolderLongerThanAWindowsPath) {
    if (kOnWindows) GTEST_SKIP() << "wine's ANSI calls take no path beyond 259 bytes: the descriptor would not load";
    const std::string component(90, 'x');
    INSTALLED_APP app(UniqueName("app"), component + "/" + component + "/" + component);
    ASSERT_GT(LauncherPath(app.Install()).size(), 259u);
    app.PlanRestart(1);
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);  // the host was found under the full folder
}

#if !LAUNCHER_TESTS_ON_WINDOWS

// Runs a program with no arguments in an address space of at most bytes, and
// gives its exit status (128 and the signal's number for a signal).
DWORD RunWithAddressSpaceLimit(const fs::path& program, rlim_t bytes) {
    const std::string path = program.string();
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit = {bytes, bytes};
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (setrlimit(RLIMIT_AS, &limit) == 0) execve(path.c_str(), argv, environ);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return 127;
    return WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 128u + static_cast<DWORD>(WTERMSIG(status));
}

// Memory that runs out outside the guarded steps ends the launcher with exit
// code 3, before any launch. An id of 64 MiB loads within an address space of
// 256 MiB (the descriptor's bytes and the id's copy), but the per-user paths
// made from it, a copy of the id each, do not fit. (The marker cannot exhaust
// memory: it is read in pieces of 16 KB, whatever its size.)
TEST(RunCycle, MemoryRunningOutGivesExitCode3) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit leaves";
    const std::size_t idBytes = std::size_t{64} << 20;
    INSTALLED_APP app;
    app.WriteDescriptor("<application><id>" + std::string(idBytes, 'a') + "</id></application>");
    EXPECT_EQ(RunWithAddressSpaceLimit(app.Install() / kLauncherProgram, 4 * idBytes),
              ExitStatusOf(EXIT_OUT_OF_MEMORY));
    EXPECT_EQ(app.Launches(), 0);
}

#else

TEST(RunCycle, MemoryRunningOutGivesExitCode3) {
    // Measured under wine 8: a 256 MiB allocation succeeded in a job limited to 64 MiB.
    GTEST_SKIP() << "natively only: wine accepts a job's memory limit without enforcing it, and a Windows "
                    "test cannot put a Unix address-space limit on one program it starts";
}

#endif

}  // namespace
