// Two launchers at once: a second start while the first one's host still runs
// (and stages an update) only starts the host, which hands over and exits; it
// starts it only between the first one's update steps, and no step moves files
// while it runs. The one-housekeeper lock itself: what becomes of it when a
// launcher dies, when an elevated launcher's mutex denies this one full access,
// and, natively, where its lock files may lie.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "core/exit_codes.h"
#include "core/housekeeping_lock.h"
#include "support/installed_app.h"
#include "update/update_record.h"
#include "support/unreplaceable.h"
#include "update/staged_entry.h"

#if LAUNCHER_TESTS_ON_WINDOWS
#include <sddl.h>
#else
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

// On that launch the host stages an update of each target ("new <target>") and
// asks for a restart; no launch reads them (PlanUpdate has the next one read them).
void PlanStagedUpdate(INSTALLED_APP& app, int launch, const std::vector<std::string>& targets) {
    for (const std::string& target : targets)
        app.PlanWrite(launch, app.StagingFolder() / fs::u8path(std::string(StagedNameOf(UTF8_TEXT(target)))), "new " + target);
    app.PlanWrite(launch, app.Manifest(), ManifestOf(targets));
    app.PlanWrite(launch, app.RestartMarker(), "1");
}

// A second launcher started while the first one's step moves files starts its
// host only once the step has ended: the host reads what the step left, never a
// tree half moved. The step here waits on three files held by another program
// between the ones it moves (1.5 s each, by their retries), and the second
// launcher comes as soon as the first file has arrived.
TEST(TwoLaunchers, TheSecondStartsItsHostOnlyOnceTheStepHasEnded) {
    INSTALLED_APP app;
    std::vector<std::string> moved, held;
    for (int i = 0; i < 12; ++i) moved.push_back("t" + std::to_string(10 + i) + ".txt");
    for (int i = 0; i < 3; ++i) held.push_back("held" + std::to_string(i) + ".txt");
    std::vector<std::string> targets(moved.begin(), moved.begin() + 6);
    targets.insert(targets.end(), held.begin(), held.end());
    targets.insert(targets.end(), moved.begin() + 6, moved.end());
    for (const std::string& target : targets) WriteBytes(app.Data() / target, "old " + target);
    std::vector<std::unique_ptr<UNREPLACEABLE_FILE>> holders;
    for (const std::string& target : held) {
        holders.push_back(std::make_unique<UNREPLACEABLE_FILE>(app.Data() / target));
        if (!holders.back()->Holds()) GTEST_SKIP() << "this system cannot make a file unreplaceable (natively: root on ext4)";
    }
    // Launch 1, the first launcher's host, stages the update and asks for no
    // restart; launch 2 is the second launcher's host.
    for (const std::string& target : targets) {
        app.PlanWrite(1, app.StagingFolder() / target, "new " + target);
        app.PlanRead(2, app.Data() / target);
    }
    app.PlanWrite(1, app.Manifest(), ManifestOf(targets));

    RUNNING_PROGRAM first = app.Start();
    ASSERT_TRUE(PollUntil(kBound, [&] { return ReadBytes(app.Data() / targets[0]) == "new " + targets[0]; }));
    EXPECT_EQ(RunProgram(app.Install() / kLauncherProgram), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(first.Wait(kBound), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);
    // Every file the step moved, the host saw moved (the held ones it may not
    // even read under wine); they stand as it saw them.
    for (const std::string& target : moved) {
        EXPECT_EQ(app.ReadSeen(2, app.Data() / target), "new " + target) << target;
        EXPECT_EQ(ReadBytes(app.Data() / target), "new " + target) << target;
    }
    holders.clear();
    for (const std::string& target : held) EXPECT_EQ(ReadBytes(app.Data() / target), "old " + target) << target;
}

// While another launcher of the application runs its host, the housekeeper's
// step moves nothing: the whole staged update stays for the next start, and the
// restart the marker asked for runs the release that stands. The next start
// with no other host running applies it.
TEST(TwoLaunchers, TheHousekeeperKeepsTheWholeUpdateWhileAnotherHostRuns) {
    INSTALLED_APP app;
    const std::vector<std::string> targets = {"a.txt", "img/b.png", "fonts/c.ttf"};
    for (const std::string& target : targets) WriteBytes(app.Data() / target, "old " + target);
    const TREE before = DataOf(app);
    const fs::path firstRuns = app.Root() / "first runs", firstGoesOn = app.Root() / "first goes on";
    const fs::path secondRuns = app.Root() / "second runs", secondGoesOn = app.Root() / "second goes on";
    // Launch 1, the first launcher's host, waits until the second launcher's
    // (launch 2) runs, then stages the update and asks for a restart (launch 3).
    app.PlanWrite(1, firstRuns, "");
    app.PlanWait(1, firstGoesOn);
    PlanStagedUpdate(app, 1, targets);
    for (const std::string& target : targets) app.PlanRead(3, app.Data() / target);
    app.PlanWrite(2, secondRuns, "");
    app.PlanWait(2, secondGoesOn);

    RUNNING_PROGRAM first = app.Start();
    ASSERT_TRUE(PollUntil(kBound, [&] { return fs::exists(firstRuns); }));
    RUNNING_PROGRAM second(app.Install() / kLauncherProgram);
    ASSERT_TRUE(PollUntil(kBound, [&] { return fs::exists(secondRuns); }));
    WriteBytes(firstGoesOn, "");
    EXPECT_EQ(first.Wait(kBound), ExitStatusOf(EXIT_DONE));

    EXPECT_EQ(app.Launches(), 3);
    EXPECT_EQ(app.NotSeenUpdated(3, targets), targets);
    EXPECT_EQ(DataOf(app), before);
    ASSERT_TRUE(fs::exists(app.StagingFolder()));
    TREE staged = {{"config.xml", ManifestOf(targets)}};
    for (const std::string& target : targets) staged[std::string(StagedNameOf(UTF8_TEXT(target)))] = "new " + target;
    EXPECT_EQ(TreeOf(app.StagingFolder()), staged);
    EXPECT_FALSE(fs::exists(app.RestartMarker()));  // consumed: the restart it asked for followed
    // The record says why nothing arrived.
    const std::optional<READ_UPDATE_RECORD> record =
        ParseUpdateRecord(ReadBytes(app.LocalStore() / "update.log").value_or(""));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->steps.at(0).mode, kNoMode);
    EXPECT_EQ(record->steps.at(0).heldBackWord, "another-launcher");
    EXPECT_TRUE(record->steps.at(0).restart);

    WriteBytes(secondGoesOn, "");
    EXPECT_EQ(second.Wait(kBound), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 3);
    EXPECT_EQ(DataOf(app), before);

    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    for (const std::string& target : targets) EXPECT_EQ(ReadBytes(app.Data() / target), "new " + target) << target;
    EXPECT_FALSE(fs::exists(app.StagingFolder()));
}

// A second launcher killed while its host runs counts no longer once that host
// has ended: the system frees what it held, and the housekeeper's next step
// applies the update.
TEST(TwoLaunchers, AKilledSecondLauncherHoldsNoUpdateBack) {
    INSTALLED_APP app;
    WriteBytes(app.Data() / "a.txt", "old a.txt");
    const fs::path firstRuns = app.Root() / "first runs", firstGoesOn = app.Root() / "first goes on";
    const fs::path secondRuns = app.Root() / "second runs", secondGoesOn = app.Root() / "second goes on";
    const fs::path secondEnds = app.Root() / "second ends";
    app.PlanWrite(1, firstRuns, "");
    app.PlanWait(1, firstGoesOn);
    PlanStagedUpdate(app, 1, {"a.txt"});
    app.PlanRead(3, app.Data() / "a.txt");  // the restart
    app.PlanWrite(2, secondRuns, "");
    app.PlanWait(2, secondGoesOn);
    app.PlanWrite(2, secondEnds, "");

    RUNNING_PROGRAM first = app.Start();
    ASSERT_TRUE(PollUntil(kBound, [&] { return fs::exists(firstRuns); }));
    RUNNING_PROGRAM second(app.Install() / kLauncherProgram);
    ASSERT_TRUE(PollUntil(kBound, [&] { return fs::exists(secondRuns); }));
    second.Kill();
    // Its orphaned host ends too, and lets go of the log.
    WriteBytes(secondGoesOn, "");
    ASSERT_TRUE(PollUntil(kBound, [&] { return fs::exists(secondEnds); }));
    WriteBytes(firstGoesOn, "");
    EXPECT_EQ(first.Wait(kBound), ExitStatusOf(EXIT_DONE));

    EXPECT_EQ(app.Launches(), 3);
    EXPECT_EQ(app.ReadSeen(3, app.Data() / "a.txt"), "new a.txt");
    EXPECT_FALSE(fs::exists(app.StagingFolder()));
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

// An elevated launcher of the same application, run by the same user, makes the
// housekeeping mutex so that this launcher may not have it with full access:
// the mutex is opened to wait on it, and while the elevated one holds it this
// launcher does no housekeeping. Once no one holds it, it is this launcher's.
// Under wine this process makes the mutex with a security descriptor that lets
// everyone only wait on it; natively the mutex's lock file is root's, readable
// by all, and the launcher runs as the user nobody.
class DENYING_MUTEX {
public:
    DENYING_MUTEX(const INSTALLED_APP& app, bool held);
    ~DENYING_MUTEX();
    // False where this system cannot make one (natively: not root); the test is then skipped.
    bool Made() const { return made_; }
    // Runs the install's launcher as the user the mutex denies; its exit status.
    DWORD RunLauncher(const INSTALLED_APP& app) const;

private:
    bool made_ = false;
#if LAUNCHER_TESTS_ON_WINDOWS
    HANDLE mutex_ = nullptr;
#else
    std::optional<TEMP_FOLDER> runtime_;
    int file_ = -1;
#endif
};

#if LAUNCHER_TESTS_ON_WINDOWS

DENYING_MUTEX::DENYING_MUTEX(const INSTALLED_APP& app, bool held) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Everyone: SYNCHRONIZE, and nothing else.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;0x00100000;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return;
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    mutex_ = CreateMutexA(&security, held ? TRUE : FALSE, HousekeepingMutexName(app.Id()).c_str());
    LocalFree(descriptor);
    // The system checks this process's own later opens against it too.
    const HANDLE again = CreateMutexA(nullptr, FALSE, HousekeepingMutexName(app.Id()).c_str());
    made_ = mutex_ != nullptr && again == nullptr && GetLastError() == ERROR_ACCESS_DENIED;
    if (again != nullptr) CloseHandle(again);
}

DENYING_MUTEX::~DENYING_MUTEX() {
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

DWORD DENYING_MUTEX::RunLauncher(const INSTALLED_APP& app) const { return app.Run(); }

#else

DENYING_MUTEX::DENYING_MUTEX(const INSTALLED_APP& app, bool held) {
    if (geteuid() != 0) return;
    runtime_.emplace();
    fs::permissions(runtime_->Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    const fs::path folder = runtime_->Path() / "posix-layer-mutexes";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const fs::path file = folder / ANSI_TEXT(HousekeepingMutexName(app.Id())).ReplaceAll("\\", "%5C").c_str();
    file_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file_ < 0 || (held && flock(file_, LOCK_EX | LOCK_NB) != 0)) return;
    GiveToNobody(app, true);
    made_ = std::system(("chown nobody: '" + folder.string() + "'").c_str()) == 0;
}

DENYING_MUTEX::~DENYING_MUTEX() {
    if (file_ >= 0) close(file_);
}

DWORD DENYING_MUTEX::RunLauncher(const INSTALLED_APP& app) const {
    app.WritePlan();
    const std::string command = "XDG_RUNTIME_DIR='" + runtime_->Path().string() +
                                "' setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups '" +
                                (app.Install() / kLauncherProgram).string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 255u;
}

#endif

TEST(TwoLaunchers, AMutexThatDeniesFullAccessIsWaitedOnAllTheSame) {
    for (const bool held : {true, false}) {
        INSTALLED_APP app;
        WriteBytes(app.Data() / "a.txt", "old a.txt");
        app.PlanUpdate(1, {"a.txt"});
        const DENYING_MUTEX mutex(app, held);
        if (!mutex.Made()) GTEST_SKIP() << "this system cannot make such a mutex (natively: needs root)";
        EXPECT_EQ(mutex.RunLauncher(app), ExitStatusOf(EXIT_DONE)) << "held: " << held;
        // Held by the other launcher: one launch, and the marker and the update
        // are left to it; free, the housekeeping is this launcher's.
        EXPECT_EQ(app.Launches(), held ? 1 : 2) << "held: " << held;
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), held ? "old a.txt" : "new a.txt") << "held: " << held;
        EXPECT_EQ(fs::exists(app.RestartMarker()), held) << "held: " << held;
        EXPECT_EQ(fs::exists(app.StagingFolder()), held) << "held: " << held;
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
