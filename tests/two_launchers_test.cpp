// Two launchers at once: a second start while the first one's host still runs
// (and stages an update) only starts the host, which hands over and exits. The
// one-housekeeper lock itself: what becomes of it when a launcher dies, and,
// natively, where its lock files may lie.
#include <gtest/gtest.h>

#include <functional>

#include "core/exit_codes.h"
#include "core/housekeeping_lock.h"
#include "support/installed_app.h"
#include "update/staged_entry.h"

#if !LAUNCHER_TESTS_ON_WINDOWS
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
        app.PlanWrite(1, app.StagingFolder() / fs::u8path(std::string(StagedNameOf(UTF8_TEXT(targets[i])))), "new " + targets[i]);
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

// The housekeeping of a launcher killed while its host runs falls to the next
// launcher, whatever else outlives the killed one: its host, which must not have
// inherited the lock (natively an open descriptor would keep the lock file
// locked), and another program's handle to the mutex, which keeps the mutex in
// being, abandoned (under wine the next wait reports WAIT_ABANDONED, and the
// mutex is the waiter's all the same).
TEST(TwoLaunchers, AKilledLaunchersHousekeepingFallsToTheNext) {
    struct CASE {
        const char* name;
        bool handleHeld;  // another program holds a handle to the mutex
    } const cases[] = {
        {"only the killed launcher's host outlives it", false},
        {"another program holds a handle to its mutex", true},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        WriteBytes(app.Data() / "a.txt", "old");
        const fs::path waiting = app.Root() / "waiting";
        const fs::path goOn = app.Root() / "go on";
        const fs::path ended = app.Root() / "first host ends";
        // Launch 1, the killed launcher's host, stages an update and runs on
        // until told; launch 2 is the next launcher's, launch 3 its restart.
        app.PlanWrite(1, app.StagingFolder() / "a.txt", "new");
        app.PlanWrite(1, app.Manifest(), ManifestOf({"a.txt"}));
        app.PlanWrite(1, app.RestartMarker(), "1");
        app.PlanWrite(1, waiting, "");
        app.PlanWait(1, goOn);
        app.PlanWrite(1, ended, "");
        app.PlanRead(3, app.Data() / "a.txt");

        RUNNING_PROGRAM first = app.Start();
        ASSERT_TRUE(PollUntil(kBound, [&] { return fs::exists(waiting); })) << c.name;
        HANDLE other = nullptr;
        if (c.handleHeld) {
            other = CreateMutexA(nullptr, FALSE, HousekeepingMutexName(app.Id()).c_str());
            ASSERT_NE(other, nullptr) << c.name;
        }
        first.Kill();

        EXPECT_EQ(RunProgram(app.Install() / kLauncherProgram), ExitStatusOf(EXIT_DONE)) << c.name;
        EXPECT_EQ(app.Launches(), 3) << c.name;
        EXPECT_EQ(app.ReadSeen(3, app.Data() / "a.txt"), "new") << c.name;
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << c.name;
        EXPECT_FALSE(fs::exists(app.RestartMarker())) << c.name;

        if (other != nullptr) CloseHandle(other);
        // The orphaned host ends once told, and lets go of its log.
        WriteBytes(goOn, "");
        EXPECT_TRUE(PollUntil(kBound, [&] {
            if (!fs::exists(ended)) return false;
            const HANDLE log = CreateFileA(LauncherPath(app.Data() / "host-log.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (log == INVALID_HANDLE_VALUE) return false;
            CloseHandle(log);
            return true;
        })) << c.name;
    }
}

#if !LAUNCHER_TESTS_ON_WINDOWS

// The native lock is a file per mutex name in $XDG_RUNTIME_DIR/posix-layer-mutexes
// (src/platform/posix/mutex.cpp). Only a real folder of the user's own that no
// one else can reach holds locks: another user could hold any lock in any other
// and so keep the launcher from its housekeeping for good. There the system
// gives no lock, and the launcher does the housekeeping as if it were alone,
// whoever holds the file it would have used.
TEST(NativeLock, OnlyAFolderNoOneElseCanReachHoldsALauncherBack) {
    struct CASE {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& file, const fs::path& elsewhere)> make;
        bool holdable;  // a file the other program can hold lies where the lock file would
        bool heldBack;  // the launcher then does no housekeeping
        bool needsRoot = false;
    };
    const auto folderWith = [](fs::perms mode) {
        return [mode](const fs::path& folder, const fs::path&, const fs::path&) {
            fs::create_directory(folder);
            fs::permissions(folder, mode);
        };
    };
    const std::vector<CASE> cases = {
        {"the user's own, reached by no one else (0700)", folderWith(fs::perms::owner_all), true, true},
        {"missing: made for the user alone", [](const fs::path&, const fs::path&, const fs::path&) {}, false, false},
        {"writable by others (0777)", folderWith(fs::perms::all), true, false},
        {"writable by the group (0770)", folderWith(fs::perms::owner_all | fs::perms::group_all), true, false},
        {"readable by others (0705)",
         folderWith(fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec), true, false},
        {"another user's (0700)",
         [](const fs::path& folder, const fs::path&, const fs::path&) {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_all);
             ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
         },
         true, false, true},
        {"a link to a folder of the user's own (0700)",
         [](const fs::path& folder, const fs::path&, const fs::path& elsewhere) {
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, folder);
         },
         true, false},
        {"the lock file a link, in a folder of the user's own",
         [](const fs::path& folder, const fs::path& file, const fs::path& elsewhere) {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_all);
             WriteBytes(elsewhere / "lock", "");
             fs::create_symlink(elsewhere / "lock", file);
         },
         true, false},
        {"a file in the folder's place",
         [](const fs::path& folder, const fs::path&, const fs::path&) { WriteBytes(folder, ""); }, false, false},
    };
    for (const CASE& c : cases) {
        if (c.needsRoot && geteuid() != 0) {
            ADD_FAILURE() << c.name << ": needs root, to give a folder to another user";
            continue;
        }
        INSTALLED_APP app;
        WriteBytes(app.Data() / "a.txt", "old");
        app.PlanUpdate(1, {"a.txt"});
        TEMP_FOLDER runtime, elsewhere;
        const SCOPED_VARIABLE runtimeFolder("XDG_RUNTIME_DIR", runtime.Path().string());
        const fs::path folder = runtime.Path() / "posix-layer-mutexes";
        // The mutex's name with its one backslash escaped, as the layer names its file.
        const fs::path file = folder / ANSI_TEXT(HousekeepingMutexName(app.Id())).ReplaceAll("\\", "%5C").c_str();
        c.make(folder, file, elsewhere.Path());
        if (::testing::Test::HasFatalFailure()) return;

        // Another program holds what lies at the lock file's place, links followed.
        int holder = -1;
        if (c.holdable) {
            holder = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(holder, 0) << c.name;
            ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0) << c.name;
        }
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.name;
        if (holder >= 0) close(holder);

        EXPECT_EQ(app.Launches(), c.heldBack ? 1 : 2) << c.name;
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), c.heldBack ? "old" : "new a.txt") << c.name;
        EXPECT_EQ(fs::exists(app.RestartMarker()), c.heldBack) << c.name;
        EXPECT_EQ(fs::exists(app.StagingFolder()), c.heldBack) << c.name;
        if (std::string(c.name).rfind("missing", 0) == 0) {
            const fs::file_status made = fs::symlink_status(folder);
            EXPECT_TRUE(fs::is_directory(made)) << c.name;
            EXPECT_EQ(made.permissions(), fs::perms::owner_all) << c.name;
        }
    }
}

#endif

}  // namespace
