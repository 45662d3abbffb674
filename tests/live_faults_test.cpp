// A live system's faults: files others hold open for a moment, an install the
// user cannot write, and an install folder on another volume than the per-user
// folder. The system's MoveFileExA and Sleep are stand-ins here
// (support/move_stand_in.h): they pass through unless a test makes a move fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/exit_codes.h"
#include "core/restart_marker.h"
#include "support/installed_app.h"
#include "support/move_stand_in.h"
#include "update/staged_entry.h"
#include "update/update_record.h"
#include "update/file_move.h"
#include "update/kept_manifest.h"
#include "update/staged_update.h"
#include "update/whole_update.h"

namespace {

// Names of temporary copies left anywhere in a tree.
std::vector<std::string> TemporariesIn(const TREE& tree) {
    std::vector<std::string> found;
    for (const auto& [path, bytes] : tree)
        if (path.find("~upd") != std::string::npos) found.push_back(path);
    return found;
}

// The install folder and the per-user folder on two volumes, either way round:
// every move copies, under a temporary name beside its destination, and renames.
TEST(LiveFaults, AnUpdateAcrossVolumesLandsWholeAndLeavesNoTemporary) {
    struct CASE {
        const char* name;
        bool installThere;  // else the per-user folder lies on the other volume
    } const cases[] = {{"the install folder on the other volume", true},
                       {"the per-user folder on the other volume", false}};
    std::vector<std::string> targets = {"a.txt", "img/b.png", "img/sub/c.png"};
    // A name near the file system's limit of 255 bytes, natively: wine's ANSI
    // calls name nothing past 259 bytes in all.
    if (!kOnWindows) targets.push_back(std::string(240, 'n') + ".txt");
    for (const CASE& c : cases) {
        INSTALLED_APP app(UniqueName("app"), "app", c.installThere ? OtherVolume() : fs::temp_directory_path(),
                          c.installThere ? std::nullopt : std::optional<fs::path>(OtherVolume()));
        // Else the case proves nothing: the files would be renamed.
        ASSERT_NE(VolumeIdOf(app.Data()), VolumeIdOf(app.AppDataRoot())) << c.name;
        WriteBytes(app.Data() / "a.txt", "old a");
        WriteBytes(app.Data() / "img" / "b.png", "old b");
        MakeReadOnly(app.Data() / "img" / "b.png", true);
        app.PlanUpdate(1, targets);
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.name;
        EXPECT_EQ(app.Launches(), 2) << c.name;
        EXPECT_EQ(app.NotSeenUpdated(2, targets), std::vector<std::string>{}) << c.name;
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << c.name;
        EXPECT_EQ(TemporariesIn(TreeOf(app.Data())), std::vector<std::string>()) << c.name;
    }
}

// ---- The retry decision, each delay and the step's bound, through the stand-ins ----

std::string OutcomeName(MOVE_OUTCOME outcome) {
    switch (outcome) {
    case MOVE_OUTCOME::MOVED: return "moved";
    case MOVE_OUTCOME::HELD: return "held";
    case MOVE_OUTCOME::DENIED: return "denied";
    case MOVE_OUTCOME::FAILED: return "failed";
    }
    return "?";
}

std::string Describe(const MOVE_RESULT& result) {
    return OutcomeName(result.outcome) + " (error " + std::to_string(result.error) + ")";
}

// Moves one staged entry as the update step does, its folders made first.
MOVE_RESULT MoveEntry(FILE_MOVER& mover, const INSTALLED_APP& app, const std::string& target) {
    const ANSI_TEXT data = LauncherPath(app.Data()) + "\\";
    const STAGED_ENTRY entry = StagedEntryOf(LauncherPath(app.StagingFolder()), data, UTF8_TEXT(target));
    DATA_WAYS ways(data);
    const ENTRY_PLAN plan = ways.Judge(entry);
    if (plan.makeFolders) ways.MakeFolders(entry, plan);
    return mover.Move(entry, plan);
}

// An install and a per-user folder on one volume: one move call per attempt.
INSTALLED_APP OnOneVolume() {
    return INSTALLED_APP(UniqueName("app"), "app", fs::temp_directory_path(), fs::temp_directory_path());
}

DWORD Sum(const std::vector<DWORD>& delays) {
    DWORD sum = 0;
    for (const DWORD delay : delays) sum += delay;
    return sum;
}

// Opens path without sharing, as a scanner or a lingering child holds it (wine
// keeps sharing modes between its programs; the POSIX layer knows none).
HANDLE Hold(const fs::path& path) {
    return CreateFileA(LauncherPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The error a move gives with its outcome: one held past the retries after
// "access denied" is in use, as the probe found it, not denied.
DWORD HeldAs(MOVE_OUTCOME outcome, DWORD error) {
    return outcome == MOVE_OUTCOME::HELD && error == ERROR_ACCESS_DENIED ? ERROR_SHARING_VIOLATION : error;
}

// Only a file in use is worth waiting for: a sharing or a lock violation, or
// "access denied" unless the probe for deletion (of the destination and of the
// staged file alike) is refused with "access denied" too, for want of a right.
// A probe that opens means in use: Windows opens for deletion a file a scanner
// holds with full sharing, a running program, a mapped file, and still refuses
// to replace it. Every other error (the path errors among them) ends the move
// at once. No platform here gives these answers, so the probe's are planted.
TEST(MoveSeam, EachErrorIsRetriedOrEndsTheMoveAtOnce) {
    const std::vector<DWORD> all = {100, 200, 400, 800};
    const DWORD real = static_cast<DWORD>(-1);  // the probe asks the system
    struct CASE {
        const char* name;
        DWORD error;       // of every move call
        DWORD probe;       // the probe's answer: ERROR_SUCCESS opens, else refused so; real: the system's
        const char* held;  // nothing, or which file another program holds without sharing (under wine)
        MOVE_OUTCOME outcome;
        std::vector<DWORD> delays;
        const char* probed = "";  // the answer is given to the probes of paths holding this; the others ask the system
    } const cases[] = {
        {"a sharing violation", ERROR_SHARING_VIOLATION, real, nullptr, MOVE_OUTCOME::HELD, all},
        {"a lock violation", ERROR_LOCK_VIOLATION, real, nullptr, MOVE_OUTCOME::HELD, all},
        {"access denied, the probe opens", ERROR_ACCESS_DENIED, ERROR_SUCCESS, nullptr, MOVE_OUTCOME::HELD, all},
        {"access denied, the probe meets a sharing violation", ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, nullptr,
         MOVE_OUTCOME::HELD, all},
        {"access denied, the probe meets a lock violation", ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION, nullptr,
         MOVE_OUTCOME::HELD, all},
        {"access denied, the probe denied too", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, nullptr, MOVE_OUTCOME::DENIED, {}},
        // The staged file's refusal alone is enough, though the destination's probe opens.
        {"access denied, the staged file's probe denied, the destination's opens", ERROR_ACCESS_DENIED,
         ERROR_ACCESS_DENIED, nullptr, MOVE_OUTCOME::DENIED, {}, "\\Local Store\\update\\"},
        {"access denied, nobody holding the file", ERROR_ACCESS_DENIED, real, nullptr, MOVE_OUTCOME::HELD, all},
        {"access denied, the destination held", ERROR_ACCESS_DENIED, real, "destination", MOVE_OUTCOME::HELD, all},
        {"access denied, the staged file held", ERROR_ACCESS_DENIED, real, "staged", MOVE_OUTCOME::HELD, all},
        {"file not found", ERROR_FILE_NOT_FOUND, real, nullptr, MOVE_OUTCOME::FAILED, {}},
        {"path not found", ERROR_PATH_NOT_FOUND, real, nullptr, MOVE_OUTCOME::FAILED, {}},
        {"an invalid name", ERROR_INVALID_NAME, real, nullptr, MOVE_OUTCOME::FAILED, {}},
        {"a name too long", ERROR_FILENAME_EXCED_RANGE, real, nullptr, MOVE_OUTCOME::FAILED, {}},
        {"an invalid parameter", ERROR_INVALID_PARAMETER, real, nullptr, MOVE_OUTCOME::FAILED, {}},
        {"out of memory", ERROR_NOT_ENOUGH_MEMORY, real, nullptr, MOVE_OUTCOME::FAILED, {}},
    };
    for (const CASE& c : cases) {
        if (c.held != nullptr && !kOnWindows) continue;  // sharing modes exist on the Windows build
        INSTALLED_APP app = OnOneVolume();
        WriteBytes(app.Data() / "a.txt", "old a");
        WriteBytes(app.StagingFolder() / "a.txt", "new a");
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.held != nullptr) {
            held = Hold(std::string(c.held) == "staged" ? app.StagingFolder() / "a.txt" : app.Data() / "a.txt");
            ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.name;
        }
        FILE_MOVER mover;
        MOVE_RESULT result;
        std::size_t calls = 0;
        std::vector<DWORD> delays;
        std::vector<std::string> probes;
        {
            MOVE_STAND_IN standIn(c.error, kEveryMove);
            if (c.probe != real) standIn.ProbeAnswers(c.probe, c.probed);
            result = MoveEntry(mover, app, "a.txt");
            calls = standIn.Moves().size();
            delays = standIn.Sleeps();
            probes = standIn.Probes();
        }
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(Describe(result), Describe(MOVE_RESULT{c.outcome, HeldAs(c.outcome, c.error)})) << c.name;
        EXPECT_EQ(delays, c.delays) << c.name;
        EXPECT_EQ(calls, c.delays.size() + 1) << c.name;  // one try, then one after each delay
        EXPECT_EQ(mover.Waited(), Sum(c.delays)) << c.name;
        // After each refusal with "access denied", the destination and the staged file, in that order.
        std::vector<std::string> expectedProbes;
        if (c.error == ERROR_ACCESS_DENIED)
            for (std::size_t i = 0; i < calls; ++i)
                expectedProbes.insert(expectedProbes.end(), {LauncherPath(app.Data() / "a.txt"),
                                                             LauncherPath(app.StagingFolder() / "a.txt")});
        EXPECT_EQ(probes, expectedProbes) << c.name;
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "old a") << c.name;
        EXPECT_EQ(ReadBytes(app.StagingFolder() / "a.txt"), "new a") << c.name;
    }
}

// Refused with "access denied" where nothing stands at the destination: the
// destination probe finds nothing to deny, so its folder (made by the step, or
// standing) is asked for the right to add a file, and a refusal gives the file
// up at once. A staged folder is probed as a folder (with backup semantics, or
// Windows refuses every open of it): it opens, so the move is retried.
TEST(MoveSeam, WhereNothingStandsTheFolderIsAskedAndAStagedFolderOpens) {
    const std::vector<DWORD> all = {100, 200, 400, 800};
    struct CASE {
        const char* name;
        const char* target;
        bool stagedFolder;
        DWORD folderAnswer;  // ERROR_SUCCESS: the system's own
        MOVE_OUTCOME outcome;
        std::vector<DWORD> delays;
    } const cases[] = {
        {"a new file, its folder refuses a new file", "a.txt", false, ERROR_ACCESS_DENIED, MOVE_OUTCOME::DENIED, {}},
        {"a new file in a folder made for it, refused", "sub/a.txt", false, ERROR_ACCESS_DENIED, MOVE_OUTCOME::DENIED,
         {}},
        {"a new file, its folder takes one", "a.txt", false, ERROR_SUCCESS, MOVE_OUTCOME::HELD, all},
        {"a staged folder, nothing at its destination", "a.txt", true, ERROR_SUCCESS, MOVE_OUTCOME::HELD, all},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app = OnOneVolume();
        const fs::path staged = app.StagingFolder() / StagedNameOf(c.target).c_str();
        if (c.stagedFolder) WriteBytes(staged / "inside", "inside");
        else WriteBytes(staged, "new");
        FILE_MOVER mover;
        MOVE_RESULT result;
        std::vector<DWORD> delays;
        std::vector<std::string> folderProbes;
        {
            MOVE_STAND_IN standIn(ERROR_ACCESS_DENIED, kEveryMove);
            if (c.folderAnswer != ERROR_SUCCESS) standIn.FolderProbeAnswers(c.folderAnswer);
            result = MoveEntry(mover, app, c.target);
            delays = standIn.Sleeps();
            folderProbes = standIn.FolderProbes();
        }
        EXPECT_EQ(Describe(result), Describe(MOVE_RESULT{c.outcome, HeldAs(c.outcome, ERROR_ACCESS_DENIED)})) << c.name;
        EXPECT_EQ(delays, c.delays) << c.name;
        // The destination's own folder, after each refusal.
        const fs::path folder = (app.Data() / fs::u8path(c.target)).parent_path();
        EXPECT_EQ(folderProbes, std::vector<std::string>(c.delays.size() + 1, LauncherPath(folder) + "\\")) << c.name;
        EXPECT_FALSE(fs::exists(app.Data() / fs::u8path(c.target))) << c.name;
        EXPECT_TRUE(fs::exists(staged)) << c.name;
    }
}

// A file in use that is freed moves at the next try, after as many delays as it took.
TEST(MoveSeam, AFileFreedAfterSomeTriesMovesAtTheNext) {
    for (std::size_t failures = 1; failures <= 4; ++failures) {
        INSTALLED_APP app = OnOneVolume();
        WriteBytes(app.Data() / "a.txt", "old a");
        WriteBytes(app.StagingFolder() / "a.txt", "new a");
        FILE_MOVER mover;
        MOVE_STAND_IN standIn(ERROR_SHARING_VIOLATION, failures);
        const MOVE_RESULT result = MoveEntry(mover, app, "a.txt");
        EXPECT_EQ(Describe(result), Describe(MOVE_RESULT{MOVE_OUTCOME::MOVED, ERROR_SUCCESS})) << failures;
        const std::vector<DWORD> delays(std::begin(MOVE_PATIENCE::kDelays),
                                        std::begin(MOVE_PATIENCE::kDelays) + static_cast<std::ptrdiff_t>(failures));
        EXPECT_EQ(standIn.Sleeps(), delays) << failures;
        EXPECT_EQ(standIn.Moves().size(), failures + 1) << failures;
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "new a") << failures;
    }
}

// The bound is the whole step's: with every destination held, the delays go on
// from entry to entry until the next one would pass 10 s in all (reaching it
// exactly is allowed), and the entries after that are tried once each.
TEST(MoveSeam, TheStepWaitsTenSecondsInAllHoweverManyFilesAreHeld) {
    INSTALLED_APP app = OnOneVolume();
    XML xml;
    std::vector<std::string> targets;
    for (int i = 0; i < 20; ++i) {
        targets.push_back("f" + std::to_string(i) + ".txt");
        WriteBytes(app.Data() / targets.back(), "old");
        WriteBytes(app.StagingFolder() / targets.back(), "new");
    }
    WriteBytes(app.Manifest(), ManifestOf(targets));
    std::vector<DWORD> expected;
    for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {100, 200, 400, 800});  // 9,000 ms
    expected.insert(expected.end(), {100, 200, 400});  // the 800 would pass the bound
    expected.insert(expected.end(), {100, 200});       // 10,000 ms: the 400 would pass it
    {
        MOVE_STAND_IN standIn(ERROR_SHARING_VIOLATION, kEveryMove);
        UPDATE_RECORD record;
        EXPECT_NO_THROW(ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record));
        EXPECT_EQ(standIn.Sleeps(), expected);
        EXPECT_EQ(Sum(standIn.Sleeps()), MOVE_PATIENCE::kStepBound);
        // Six entries tried five times, one four times, one three times, twelve
        // once; then the rename of the manifest that keeps them for the next start.
        EXPECT_EQ(standIn.Moves().size(), 6u * 5 + 4 + 3 + 12 + 1);
    }
    for (const std::string& target : targets) EXPECT_EQ(ReadBytes(app.Data() / target), "old") << target;
}

// What ends a move without any wait: a folder at the destination, a staged
// folder over a file, a read-only destination (cleared and replaced at once),
// and the path errors of a missing staged file or destination folder.
TEST(MoveSeam, EachWayAMoveEndsWithoutWaiting) {
    struct CASE {
        const char* name;
        bool nativeOnly;  // wine allows it where Windows refuses
        std::function<void(const INSTALLED_APP&)> setUp;
        MOVE_RESULT result;
        std::size_t calls;  // natively; under wine one fewer where it allows a move Windows refuses
        const char* after;  // what the destination holds: "old", "new", or "" for a folder or nothing
    } const cases[] = {
        {"a folder at the destination", false,
         [](const INSTALLED_APP& app) {
             WriteBytes(app.Data() / "a.txt" / "inside", "inside");
             WriteBytes(app.StagingFolder() / "a.txt", "new");
         },
         {MOVE_OUTCOME::FAILED, ERROR_ACCESS_DENIED}, 1, ""},
        {"a staged folder over a file", true,
         [](const INSTALLED_APP& app) {
             WriteBytes(app.Data() / "a.txt", "old");
             WriteBytes(app.StagingFolder() / "a.txt" / "inside", "inside");
         },
         {MOVE_OUTCOME::FAILED, ERROR_ACCESS_DENIED}, 1, "old"},
        {"a read-only destination", false,
         [](const INSTALLED_APP& app) {
             WriteBytes(app.Data() / "a.txt", "old");
             MakeReadOnly(app.Data() / "a.txt", true);
             WriteBytes(app.StagingFolder() / "a.txt", "new");
         },
         {MOVE_OUTCOME::MOVED, ERROR_SUCCESS}, kOnWindows ? 1u : 2u, "new"},
        // A path error (wine reports a missing source as a missing path).
        {"no staged file", false, [](const INSTALLED_APP& app) { WriteBytes(app.Data() / "a.txt", "old"); },
         {MOVE_OUTCOME::FAILED, kOnWindows ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND}, 1, "old"},
    };
    for (const CASE& c : cases) {
        if (c.nativeOnly && kOnWindows) continue;
        INSTALLED_APP app = OnOneVolume();
        c.setUp(app);
        FILE_MOVER mover;
        MOVE_STAND_IN standIn;  // records, fails nothing
        const MOVE_RESULT result = MoveEntry(mover, app, "a.txt");
        EXPECT_EQ(Describe(result), Describe(c.result)) << c.name;
        EXPECT_EQ(standIn.Sleeps(), std::vector<DWORD>{}) << c.name;
        EXPECT_EQ(standIn.Moves().size(), c.calls) << c.name;
        if (*c.after != '\0') {
            EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), c.after) << c.name;
        }
    }
    // A destination folder that is missing (not made, as the step would): a path
    // error, which the POSIX layer reports as its rename does, as a missing file.
    INSTALLED_APP app = OnOneVolume();
    WriteBytes(app.StagingFolder() / "new$a.txt", "new");
    const ANSI_TEXT data = LauncherPath(app.Data()) + "\\";
    const STAGED_ENTRY entry = StagedEntryOf(LauncherPath(app.StagingFolder()), data, "new/a.txt");
    FILE_MOVER mover;
    MOVE_STAND_IN standIn;
    const MOVE_RESULT result = mover.Move(entry, ENTRY_PLAN{});
    const DWORD pathError = kOnWindows ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    EXPECT_EQ(Describe(result), Describe(MOVE_RESULT{MOVE_OUTCOME::FAILED, pathError}));
    EXPECT_EQ(standIn.Sleeps(), std::vector<DWORD>{});
    EXPECT_EQ(standIn.Moves().size(), 1u);
}

// ---- An install the user cannot write (natively, as an unprivileged user) ----

// Runs the install's launcher as the user nobody; its time in seconds, or nothing
// when it did not end with 0.
std::optional<double> RunAsNobody(const INSTALLED_APP& app) {
    const std::string command = std::string(kAsNobody) + "'" + (app.Install() / kLauncherProgram).string() + "'";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 0) return std::nullopt;
    return took.count();
}

// A per-machine install: every move is refused for want of a right, which no
// wait would change. The step gives each up at once instead of waiting out the
// bound of 10 s; the same install made writable takes every file.
TEST(LiveFaults, AnInstallTheUserCannotWriteIsGivenUpAtOnce) {
    if (kOnWindows) GTEST_SKIP() << "natively: wine runs as one user";
    if (std::system("test \"$(id -u)\" = 0") != 0) GTEST_SKIP() << "needs root, to run the launcher as nobody";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "needs setpriv";
    std::vector<std::string> targets;
    for (int i = 0; i < 12; ++i) targets.push_back("f" + std::to_string(i) + ".txt");
    // Files that stand are probed themselves; new ones through their folder,
    // where the probe of a missing destination finds nothing to deny.
    for (const bool stand : {true, false}) {
        std::optional<double> seconds[2];
        for (const bool writable : {false, true}) {
            INSTALLED_APP app;
            for (const std::string& target : targets) {
                if (stand) WriteBytes(app.Data() / target, "old");
                WriteBytes(app.StagingFolder() / target, "new");
            }
            WriteBytes(app.Manifest(), ManifestOf(targets));
            GiveToNobody(app, writable);
            seconds[writable] = RunAsNobody(app);
            const std::string name = std::string(stand ? "files that stand" : "new files") +
                                     (writable ? ", writable" : ", not writable");
            ASSERT_TRUE(seconds[writable]) << name;
            for (const std::string& target : targets) {
                if (writable || stand) {
                    EXPECT_EQ(ReadBytes(app.Data() / target), writable ? "new" : "old") << target << ", " << name;
                } else {
                    EXPECT_FALSE(fs::exists(app.Data() / target)) << target << ", " << name;
                }
            }
            // Refused for want of a right, each file is kept for the next start (an
            // elevated run, a repaired install); taken, the staging folder goes.
            EXPECT_EQ(fs::exists(app.Manifest()), !writable) << name;
            for (const std::string& target : targets)
                EXPECT_EQ(fs::exists(app.StagingFolder() / target), !writable) << target << ", " << name;
        }
        // Waiting on each refusal took the whole bound of 10 s; at once is some
        // milliseconds, natively and sanitized alike.
        EXPECT_LT(*seconds[false], 3.0) << (stand ? "files that stand" : "new files");
        std::printf("12 %s as nobody: unwritable install %.3f s, writable install %.3f s\n",
                    stand ? "files that stand" : "new files", *seconds[false], *seconds[true]);
    }
}

// A staged folder this user cannot list (another user's, 0700) may hold a link
// the step cannot see: it is judged a link on the way and not moved; the
// entries after it are.
TEST(LiveFaults, AStagedFolderTheUserCannotListIsNotMoved) {
    if (kOnWindows) GTEST_SKIP() << "natively: wine runs as one user";
    if (std::system("test \"$(id -u)\" = 0") != 0) GTEST_SKIP() << "needs root, to run the launcher as nobody";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "needs setpriv";
    INSTALLED_APP app;
    WriteBytes(app.StagingFolder() / "pack" / "plain", "p");
    WriteBytes(app.StagingFolder() / "ok.txt", "new");
    WriteBytes(app.Manifest(), ManifestOf({"pack", "ok.txt"}));
    GiveToNobody(app, true);
    const std::string roots = "chown -R root: '" + (app.StagingFolder() / "pack").string() + "'";
    ASSERT_EQ(std::system(roots.c_str()), 0);
    fs::permissions(app.StagingFolder() / "pack", fs::perms::owner_all);
    ASSERT_TRUE(RunAsNobody(app));
    EXPECT_FALSE(fs::exists(app.Data() / "pack"));
    EXPECT_EQ(ReadBytes(app.Data() / "ok.txt"), "new");
    EXPECT_EQ(ReadBytes(app.StagingFolder() / "pack" / "plain"), "p");
    const std::optional<READ_UPDATE_RECORD> record = ParseUpdateRecord(ReadBytes(app.LocalStore() / "update.log").value_or(""));
    ASSERT_TRUE(record);
    std::vector<std::string> outcomes;
    for (const RECORDED_ENTRY& entry : record->entries) outcomes.push_back(std::string(entry.outcome) + " " + std::string(entry.target));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"link-on-the-way pack", "moved ok.txt"}));
}

// The probe's ground natively: as on Windows, a file opens for deletion where
// the folder lets this user delete it (POSIX: the right to write the folder,
// and in a sticky folder to own the file or the folder), whatever the file's
// own rights; elsewhere "access denied".
TEST(LiveFaults, AFileOpensForDeletionWhereTheFolderAllowsIt) {
    if (kOnWindows) GTEST_SKIP() << "natively: the POSIX layer's rule";
    if (std::system("test \"$(id -u)\" = 0") != 0) GTEST_SKIP() << "needs root, to run the probe as nobody";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "needs setpriv";
    TEMP_FOLDER temp;
    const fs::path& root = temp.Path();
    const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(root, readable);
    struct CASE {
        const char* path;
        const char* verdict;
    } const cases[] = {
        {"roots/file", "fails 5"},          // root's folder, the file readable by all
        {"roots/missing", "fails 2"},
        {"nobodys/file", "opens"},          // nobody's folder, the file root's and unreadable
        {"nobodys/read-only", "opens"},     // read-only, as on Windows: a rename needs no more
        {"sticky/roots", "fails 5"},        // a folder all may write, with the sticky bit
        {"sticky/nobodys", "opens"},
    };
    for (const char* name : {"roots/file", "nobodys/file", "nobodys/read-only", "sticky/roots", "sticky/nobodys"})
        WriteBytes(root / name, "x");
    fs::permissions(root / "roots", readable);
    fs::permissions(root / "roots" / "file", fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(root / "nobodys" / "file", fs::perms::owner_read);
    fs::permissions(root / "sticky", fs::perms::all | fs::perms::sticky_bit);
    const std::string own = "chown nobody: '" + (root / "nobodys").string() + "' '" +
                            (root / "nobodys" / "read-only").string() + "' '" + (root / "sticky" / "nobodys").string() + "'";
    ASSERT_EQ(std::system(own.c_str()), 0);
    MakeReadOnly(root / "nobodys" / "read-only", true);
    std::string command = "setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups '" +
                          (ProgramFolder() / "delete_probe").string() + "'";
    for (const CASE& c : cases) command += " '" + (root / c.path).string() + "'";
    command += " > '" + (root / "verdicts").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string expected;
    for (const CASE& c : cases) expected += std::string(c.verdict) + "\n";
    EXPECT_EQ(ReadBytes(root / "verdicts"), expected);
}

// ---- Copies across volumes: where the temporary lies, and what it never touches ----

// The name a copy's attempt gives its temporary, worked out here apart from the
// launcher's code: "~upd", FNV-1a (32 bits) of the destination's file name, and
// from the second attempt on of that name and the attempt's number as one byte.
std::string ExpectedTemporaryName(const std::string& fileName, unsigned attempt) {
    std::uint32_t hash = 0x811c9dc5u;
    std::string bytes = fileName;
    if (attempt > 0) bytes.push_back(static_cast<char>(attempt));
    for (const unsigned char c : bytes) hash = (hash ^ c) * 0x01000193u;
    char name[32];
    std::snprintf(name, sizeof name, "~upd%08x.tmp", static_cast<unsigned>(hash));
    return name;
}

TEST(LiveFaults, TheExpectedTemporaryNamesFollowThePublishedHash) {
    // FNV-1a's published values for "a" and "foobar".
    EXPECT_EQ(ExpectedTemporaryName("a", 0), "~upde40c292c.tmp");
    EXPECT_EQ(ExpectedTemporaryName("foobar", 0), "~updbf9cf968.tmp");
    EXPECT_EQ(std::string(TemporaryNameFor("x\\y\\foobar")), "x\\y\\~updbf9cf968.tmp");
}

std::string ReplacedAmpersands(const std::string& text) {
    std::string replaced;
    for (const char c : text) replaced += c == '&' ? std::string("&amp;") : std::string(1, c);
    return replaced;
}

std::vector<std::string> OutcomesOf(const UPDATE_RECORD& record) {
    std::vector<std::string> outcomes;
    const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(record.Text(false));
    if (!read) return outcomes;
    for (const RECORDED_ENTRY& entry : read->entries) outcomes.push_back(std::string(entry.outcome) + " " + std::string(entry.target));
    return outcomes;
}

INSTALLED_APP AcrossVolumes() { return INSTALLED_APP(UniqueName("app"), "app", OtherVolume()); }

// The copy is made beside its destination under the first free name, and the
// record in the staging folder names it before the copy starts; afterwards
// neither the temporary nor the record is left.
TEST(LiveFaults, ACopyAcrossVolumesIsRecordedBeforeItStarts) {
    INSTALLED_APP app = AcrossVolumes();
    ASSERT_NE(VolumeIdOf(app.Data()), VolumeIdOf(app.AppDataRoot()));
    WriteBytes(app.Data() / "img" / "b.png", "old b");
    WriteBytes(app.StagingFolder() / "img$b.png", "new b");
    const fs::path record = app.StagingFolder() / "~copying";
    const ANSI_TEXT temporary = LauncherPath(app.Data() / "img" / ExpectedTemporaryName("b.png", 0));
    FILE_MOVER mover;
    MOVE_STAND_IN standIn;
    standIn.Watch(LauncherPath(record));
    EXPECT_EQ(Describe(MoveEntry(mover, app, "img/b.png")), Describe(MOVE_RESULT{MOVE_OUTCOME::MOVED, 0}));
    ASSERT_EQ(standIn.Moves().size(), 2u);  // refused across volumes, then the temporary renamed
    EXPECT_EQ(standIn.Moves()[0].watched, std::nullopt);
    EXPECT_EQ(standIn.Moves()[1].from, std::string(temporary));
    EXPECT_EQ(standIn.Moves()[1].to, std::string(LauncherPath(app.Data() / "img" / "b.png")));
    EXPECT_EQ(standIn.Moves()[1].watched, std::optional<std::string>(temporary));
    EXPECT_EQ(ReadBytes(app.Data() / "img" / "b.png"), "new b");
    EXPECT_FALSE(fs::exists(record));
    EXPECT_FALSE(fs::exists(app.StagingFolder() / "img$b.png"));
    EXPECT_EQ(TemporariesIn(TreeOf(app.Data())), std::vector<std::string>());
}

// Whatever stands at a temporary name is someone else's: the copy takes the
// next name and leaves it as it was. With all eight names taken the move fails.
TEST(LiveFaults, WhatStandsAtATemporaryNameIsNeverTouched) {
    struct CASE {
        const char* name;
        std::vector<unsigned> taken;  // attempts whose names stand
        bool folders;                 // as folders, else as read-only files of the application
        std::optional<unsigned> used;  // the attempt whose name the copy takes; nothing: the move fails
    } const cases[] = {
        {"an application's file at the first name", {0}, false, 1u},
        {"a folder at the first name", {0}, true, 1u},
        {"seven names taken", {0, 1, 2, 3, 4, 5, 6}, false, 7u},
        {"the first and the third taken", {0, 2}, true, 1u},
        {"all eight taken", {0, 1, 2, 3, 4, 5, 6, 7}, false, std::nullopt},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app = AcrossVolumes();
        WriteBytes(app.Data() / "a.txt", "old a");
        WriteBytes(app.StagingFolder() / "a.txt", "new a");
        for (const unsigned attempt : c.taken) {
            const fs::path standing = app.Data() / ExpectedTemporaryName("a.txt", attempt);
            if (c.folders) {
                WriteBytes(standing / "inside", "the application's");
            } else {
                WriteBytes(standing, "the application's");
                MakeReadOnly(standing, true);
            }
        }
        TREE expected = TreeOf(app.Data());
        FILE_MOVER mover;
        MOVE_STAND_IN standIn;
        const MOVE_RESULT result = MoveEntry(mover, app, "a.txt");
        if (c.used) {
            EXPECT_EQ(Describe(result), Describe(MOVE_RESULT{MOVE_OUTCOME::MOVED, 0})) << c.name;
            ASSERT_EQ(standIn.Moves().size(), 2u) << c.name;
            EXPECT_EQ(standIn.Moves()[1].from, std::string(LauncherPath(app.Data() / ExpectedTemporaryName("a.txt", *c.used))))
                << c.name;
            expected["a.txt"] = "new a";
        } else {
            EXPECT_EQ(Describe(result), Describe(MOVE_RESULT{MOVE_OUTCOME::FAILED, ERROR_FILE_EXISTS})) << c.name;
            EXPECT_EQ(standIn.Moves().size(), 1u) << c.name;
            EXPECT_EQ(ReadBytes(app.StagingFolder() / "a.txt"), "new a") << c.name;
        }
        EXPECT_EQ(standIn.Sleeps(), std::vector<DWORD>{}) << c.name;
        EXPECT_EQ(TreeOf(app.Data()), expected) << c.name;
        EXPECT_FALSE(fs::exists(app.StagingFolder() / "~copying")) << c.name;
    }
}

// A target named like another target's temporary is a file like any other: it
// keeps its new content when the other target is copied after it.
TEST(LiveFaults, ATargetNamedLikeASiblingsTemporaryKeepsItsUpdate) {
    INSTALLED_APP app = AcrossVolumes();
    XML xml;
    const std::string twin = ExpectedTemporaryName("a.txt", 0);
    const std::vector<std::string> targets = {twin, "a.txt"};
    for (const std::string& target : targets) {
        WriteBytes(app.Data() / target, "old " + target);
        WriteBytes(app.StagingFolder() / target, "new " + target);
    }
    WriteBytes(app.Manifest(), ManifestOf(targets));
    UPDATE_RECORD record;
    ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
    EXPECT_EQ(ReadBytes(app.Data() / twin), "new " + twin);
    EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "new a.txt");
    EXPECT_EQ(TemporariesIn(TreeOf(app.Data())), std::vector<std::string>{twin});
}

// A copy that fails leaves no temporary and no record: refused at the rename for
// want of a right (given up at once), or held there (each try's copy removed).
TEST(LiveFaults, AFailedCopyLeavesNoTemporary) {
    struct CASE {
        const char* name;
        DWORD error;  // of each rename of the temporary
        MOVE_OUTCOME outcome;
        std::size_t calls;  // the move refused across volumes and the rename, once or after each delay
    } const cases[] = {
        {"denied", ERROR_ACCESS_DENIED, MOVE_OUTCOME::DENIED, 2},
        {"held", ERROR_SHARING_VIOLATION, MOVE_OUTCOME::HELD, 10},
        {"access denied to a file in use", ERROR_ACCESS_DENIED, MOVE_OUTCOME::HELD, 10},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app = AcrossVolumes();
        WriteBytes(app.Data() / "a.txt", "old a");
        WriteBytes(app.StagingFolder() / "a.txt", "new a");
        FILE_MOVER mover;
        MOVE_STAND_IN standIn(c.error, kEveryMove, "~upd");
        // For want of a right, the probe is refused as the rename was; in use, it opens.
        if (std::string(c.name) == "denied") standIn.ProbeAnswers(ERROR_ACCESS_DENIED);
        EXPECT_EQ(Describe(MoveEntry(mover, app, "a.txt")), Describe(MOVE_RESULT{c.outcome, HeldAs(c.outcome, c.error)}))
            << c.name;
        EXPECT_EQ(standIn.Moves().size(), c.calls) << c.name;
        for (const MOVE_CALL& call : standIn.Moves())
            if (call.from.find("~upd") != std::string::npos) {
                EXPECT_EQ(call.from, std::string(LauncherPath(app.Data() / ExpectedTemporaryName("a.txt", 0))))
                    << c.name;
            }
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "old a") << c.name;
        EXPECT_EQ(ReadBytes(app.StagingFolder() / "a.txt"), "new a") << c.name;
        EXPECT_EQ(TemporariesIn(TreeOf(app.Data())), std::vector<std::string>()) << c.name;
        EXPECT_FALSE(fs::exists(app.StagingFolder() / "~copying")) << c.name;
    }
}

// ---- A copy cut short, and the record that tells the next run of it ----

// A copy that a crash cut short stays under its temporary name, with the record
// naming it and the staged file; the next step removes exactly that file before
// any entry, whatever the entries then do: it applies the entry again, moves
// nothing at all, or skips every entry.
TEST(LiveFaults, ACopyCutShortIsRemovedByTheNextStepWhateverItMoves) {
    struct CASE {
        const char* name;
        std::string manifest;
        const char* after;  // what img/b.png then holds
    } const cases[] = {
        {"the entry applied again", ManifestOf({"img/b.png"}), "new b"},
        {"an empty manifest", "<update/>", "old b"},
        {"only skipped entries", ManifestOf({"../x", "missing/../../y"}), "old b"},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app = AcrossVolumes();
        XML xml;
        UPDATE_RECORD record;
        WriteBytes(app.Data() / "img" / "b.png", "old b");
        const fs::path cut = app.Data() / "img" / ExpectedTemporaryName("b.png", 0);
        WriteBytes(cut, "new");  // the front of "new b"
        MakeReadOnly(cut, true);
        WriteBytes(app.StagingFolder() / "~copying", LauncherPath(cut));
        WriteBytes(app.StagingFolder() / "img$b.png", "new b");
        WriteBytes(app.Manifest(), c.manifest);
        ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
        EXPECT_EQ(ReadBytes(app.Data() / "img" / "b.png"), c.after) << c.name;
        EXPECT_EQ(TemporariesIn(TreeOf(app.Data())), std::vector<std::string>()) << c.name;
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << c.name;
    }
}

// No copy runs without its record: where a folder or a link stands at the
// record's name, nothing is written through it and nothing is copied. The
// entry waits for the next start (the reason is not the update's), the staging
// removal takes the folder or the link itself away, and the next step copies.
TEST(LiveFaults, SomethingAtTheCopyRecordsNameKeepsTheEntry) {
    struct CASE {
        const char* name;
        bool nativeOnly;  // links
        std::function<void(const fs::path& record, const fs::path& outside)> plant;
    } const cases[] = {
        {"a folder", false, [](const fs::path& record, const fs::path&) { WriteBytes(record / "inside", "inside"); }},
        {"a link to a file", true,
         [](const fs::path& record, const fs::path& outside) {
             WriteBytes(outside / "file", "outside");
             fs::create_symlink(outside / "file", record);
         }},
        {"a link to a folder", true,
         [](const fs::path& record, const fs::path& outside) {
             WriteBytes(outside / "folder" / "file", "outside");
             fs::create_directory_symlink(outside / "folder", record);
         }},
        {"a link to nothing", true,
         [](const fs::path& record, const fs::path& outside) { fs::create_symlink(outside / "none", record); }},
    };
    for (const CASE& c : cases) {
        if (c.nativeOnly && kOnWindows) continue;
        INSTALLED_APP app = AcrossVolumes();
        TEMP_FOLDER outside;
        XML xml;
        WriteBytes(app.Data() / "a.txt", "old a");
        WriteBytes(app.StagingFolder() / "a.txt", "new a");
        WriteBytes(app.Manifest(), ManifestOf({"a.txt"}));
        c.plant(app.StagingFolder() / "~copying", outside.Path());
        const TREE there = TreeOf(outside.Path());
        UPDATE_RECORD first;
        ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, first);
        EXPECT_EQ(OutcomesOf(first), std::vector<std::string>{"kept a.txt"}) << c.name;
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "old a") << c.name;
        EXPECT_EQ(TemporariesIn(TreeOf(app.Data())), std::vector<std::string>()) << c.name;
        EXPECT_EQ(TreeOf(outside.Path()), there) << c.name;
        EXPECT_EQ(TreeOf(app.StagingFolder()), (TREE{{"a.txt", "new a"}, {"config.xml", KeptManifestOf({{"a.txt", "new a"}})}}))
            << c.name;
        UPDATE_RECORD next;
        ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, next);
        EXPECT_EQ(OutcomesOf(next), std::vector<std::string>{"moved a.txt"}) << c.name;
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "new a") << c.name;
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << c.name;
        EXPECT_EQ(TreeOf(outside.Path()), there) << c.name;
    }
}

// A record leads to a deletion only of a plain file under a temporary's name,
// where a temporary of a target below data can lie, reached through no link; a
// record that is a link or a folder is not read. What it names otherwise stays.
TEST(LiveFaults, ACopyRecordDeletesNothingElse) {
    struct CASE {
        const char* name;
        bool nativeOnly;  // links
        // Plants what the record must not lead to; gives the record's text.
        std::function<std::string(const INSTALLED_APP&, const fs::path& outside)> plant;
    } const cases[] = {
        {"a temporary's name outside data", false,
         [](const INSTALLED_APP& app, const fs::path&) {
             WriteBytes(app.Install() / "~upd00000000.tmp", "kept");
             return std::string(LauncherPath(app.Install() / "~upd00000000.tmp"));
         }},
        {"a parent-folder component", false,
         [](const INSTALLED_APP& app, const fs::path&) {
             WriteBytes(app.Install() / "~upd00000000.tmp", "kept");
             return std::string(LauncherPath(app.Data()) + "\\img\\..\\..\\~upd00000000.tmp");
         }},
        {"a parent-folder component through a folder that stands", false,
         [](const INSTALLED_APP& app, const fs::path&) {
             fs::create_directories(app.Data() / "img");
             WriteBytes(app.Install() / "~upd00000000.tmp", "kept");
             return std::string(LauncherPath(app.Data()) + "\\img\\..\\..\\~upd00000000.tmp");
         }},
        {"a file of data under another name", false,
         [](const INSTALLED_APP& app, const fs::path&) { return std::string(LauncherPath(app.Data() / "a.txt")); }},
        {"a name near a temporary's", false,
         [](const INSTALLED_APP& app, const fs::path&) {
             WriteBytes(app.Data() / "~upd0000000g.tmp", "kept");
             WriteBytes(app.Data() / "~upd00000000.tmp.x", "kept");
             return std::string(LauncherPath(app.Data() / "~upd0000000g.tmp"));
         }},
        {"a folder under a temporary's name", false,
         [](const INSTALLED_APP& app, const fs::path&) {
             WriteBytes(app.Data() / "~upd00000000.tmp" / "inside", "kept");
             return std::string(LauncherPath(app.Data() / "~upd00000000.tmp"));
         }},
        // Its path as long as this one's, so the rest past the data folder names a temporary here.
        {"another install's data", false,
         [](const INSTALLED_APP& app, const fs::path&) {
             WriteBytes(app.Root() / "zzz" / "data" / "~upd00000000.tmp", "kept");
             WriteBytes(app.Data() / "~upd00000000.tmp", "kept");
             return std::string(LauncherPath(app.Root() / "zzz" / "data" / "~upd00000000.tmp"));
         }},
        {"a link on the way in data", true,
         [](const INSTALLED_APP& app, const fs::path& outside) {
             WriteBytes(outside / "~upd00000000.tmp", "kept");
             fs::create_directory_symlink(outside, app.Data() / "link");
             return std::string(LauncherPath(app.Data() / "link" / "~upd00000000.tmp"));
         }},
        {"a temporary's name that is a link", true,
         [](const INSTALLED_APP& app, const fs::path& outside) {
             WriteBytes(outside / "file", "kept");
             fs::create_symlink(outside / "file", app.Data() / "~upd00000000.tmp");
             return std::string(LauncherPath(app.Data() / "~upd00000000.tmp"));
         }},
        {"a record that is a link", true,
         [](const INSTALLED_APP& app, const fs::path& outside) {
             WriteBytes(app.Data() / "~upd00000000.tmp", "kept");
             WriteBytes(outside / "record", LauncherPath(app.Data() / "~upd00000000.tmp"));
             fs::create_symlink(outside / "record", app.StagingFolder() / "~copying");
             return std::string();
         }},
        {"a record that is a folder", false,
         [](const INSTALLED_APP& app, const fs::path&) {
             WriteBytes(app.Data() / "~upd00000000.tmp", "kept");
             WriteBytes(app.StagingFolder() / "~copying" / "inside", LauncherPath(app.Data() / "~upd00000000.tmp"));
             return std::string();
         }},
        {"a temporary's name and no record", false,
         [](const INSTALLED_APP& app, const fs::path&) {
             WriteBytes(app.Data() / "~upd00000000.tmp", "kept");
             return std::string();
         }},
    };
    for (const CASE& c : cases) {
        if (c.nativeOnly && kOnWindows) continue;
        INSTALLED_APP app;
        XML xml;
        TEMP_FOLDER outside;
        WriteBytes(app.Data() / "a.txt", "old a");
        WriteBytes(app.StagingFolder() / "ok.txt", "ok");
        WriteBytes(app.Manifest(), ManifestOf({"ok.txt"}));
        const std::string record = c.plant(app, outside.Path());
        if (!record.empty()) WriteBytes(app.StagingFolder() / "~copying", record);
        const std::vector<fs::path> skip = {app.StagingFolder(), app.Data() / "ok.txt"};
        const TREE root = TreeOf(app.Root(), skip);
        const TREE there = TreeOf(outside.Path());
        UPDATE_RECORD stepRecord;
        ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, stepRecord);
        EXPECT_EQ(TreeOf(app.Root(), skip), root) << c.name;
        EXPECT_EQ(TreeOf(outside.Path()), there) << c.name;
        EXPECT_EQ(ReadBytes(app.Data() / "ok.txt"), "ok") << c.name;
    }
}

// ---- The manifest that keeps entries for the next start ----

// The outcomes a record gives its entries, in order; empty when it is no record.
// The kept manifest is made new under a free temporary name and renamed over
// the old one, which stands until then: what stands at a temporary name (a
// kept file, a file with other names, a link) is neither written through nor
// taken, and a rewrite that fails says so in the record.
TEST(KeptManifest, IsWrittenNewAndRenamedOverTheOldOne) {
    struct CASE {
        const char* name;
        bool nativeOnly;    // links
        std::string held;   // the kept target
        const char* match;  // the moves that fail as in use: the held file's, and the rewrite's rename where it holds "config"
        // Plants what stands beside the staged files; outside is another place.
        std::function<void(const INSTALLED_APP&, const fs::path& outside)> plant;
        const char* renamedFrom;  // the temporary's name the rewrite used; nullptr: the rewrite fails
    } const cases[] = {
        {"a kept target named like the temporary", false, "~config.tmp", "~config.tmp",
         [](const INSTALLED_APP&, const fs::path&) {}, "~config1.tmp"},
        {"a read-only file with other names at the temporary's name", false, "a.txt", "a.txt",
         [](const INSTALLED_APP& app, const fs::path& outside) {
             WriteBytes(outside / "file", "outside");
             MakeReadOnly(outside / "file", true);
             fs::create_hard_link(outside / "file", app.StagingFolder() / "~config.tmp");
         },
         "~config1.tmp"},
        {"a link at the temporary's name", true, "a.txt", "a.txt",
         [](const INSTALLED_APP& app, const fs::path& outside) {
             WriteBytes(outside / "file", "outside");
             fs::create_symlink(outside / "file", app.StagingFolder() / "~config.tmp");
         },
         "~config.tmp"},
        {"a read-only manifest", false, "a.txt", "a.txt",
         [](const INSTALLED_APP& app, const fs::path&) { MakeReadOnly(app.Manifest(), true); }, "~config.tmp"},
        {"the rename over the manifest refused", false, "config-a.txt", "config",
         [](const INSTALLED_APP&, const fs::path&) {}, nullptr},
    };
    for (const CASE& c : cases) {
        if (c.nativeOnly && kOnWindows) continue;
        INSTALLED_APP app = OnOneVolume();
        TEMP_FOLDER outside;
        XML xml;
        UPDATE_RECORD record;
        const std::vector<std::string> targets = {c.held, "b.txt"};
        for (const std::string& target : targets) {
            WriteBytes(app.Data() / target, "old " + target);
            WriteBytes(app.StagingFolder() / target, "new " + target);
        }
        const std::string manifest = ManifestOf(targets);
        WriteBytes(app.Manifest(), manifest);
        c.plant(app, outside.Path());
        const TREE there = TreeOf(outside.Path());
        std::vector<MOVE_CALL> moves;
        {
            MOVE_STAND_IN standIn(ERROR_SHARING_VIOLATION, kEveryMove, c.match);
            standIn.Watch(LauncherPath(app.Manifest()));
            ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
            moves = standIn.Moves();
        }
        ASSERT_FALSE(moves.empty()) << c.name;
        // The old manifest stood at every move, the rename over it included.
        for (const MOVE_CALL& call : moves)
            EXPECT_EQ(call.watched, std::optional<std::string>(manifest)) << c.name << ": " << call.from;
        EXPECT_EQ(moves.back().to, std::string(LauncherPath(app.Manifest()))) << c.name;
        EXPECT_EQ(ReadBytes(app.Data() / c.held), "old " + c.held) << c.name;
        EXPECT_EQ(ReadBytes(app.Data() / "b.txt"), "new b.txt") << c.name;
        if (c.renamedFrom != nullptr) {
            EXPECT_EQ(moves.back().from, std::string(LauncherPath(app.StagingFolder() / c.renamedFrom))) << c.name;
            // Flushed to disk after the last entry's move and before its rename.
            ASSERT_GE(moves.size(), 2u) << c.name;
            EXPECT_EQ(moves.back().flushesBefore, moves[moves.size() - 2].flushesBefore + 1) << c.name;
            EXPECT_EQ(ReadBytes(app.Manifest()), KeptManifestOf({{c.held, "new " + c.held}})) << c.name;
            EXPECT_EQ(ReadBytes(app.StagingFolder() / c.held), "new " + c.held) << c.name;
            EXPECT_EQ(OutcomesOf(record), (std::vector<std::string>{"kept " + c.held, "moved b.txt"})) << c.name;
            EXPECT_FALSE(fs::exists(app.StagingFolder() / c.renamedFrom)) << c.name;
        } else {
            EXPECT_EQ(OutcomesOf(record), (std::vector<std::string>{"failed " + c.held, "moved b.txt"})) << c.name;
            EXPECT_FALSE(fs::exists(app.StagingFolder())) << c.name;
        }
        // Nothing written through, no attribute changed.
        EXPECT_EQ(TreeOf(outside.Path()), there) << c.name;
        if (fs::exists(outside.Path() / "file")) {
            const bool readOnly = (fs::status(outside.Path() / "file").permissions() & fs::perms::owner_write) == fs::perms::none;
            EXPECT_EQ(readOnly, !c.nativeOnly) << c.name;
            MakeReadOnly(outside.Path() / "file", false);
        }
        if (fs::exists(app.Manifest())) MakeReadOnly(app.Manifest(), false);
    }
}

// The kept manifest is bounded as a staged one is: at the bound it is written,
// one byte past it the rewrite fails, the record says so, and the folder goes.
TEST(KeptManifest, IsWrittenUpToTheBoundAndNotPastIt) {
    if (kOnWindows) GTEST_SKIP() << "natively: some two thousand long names; the bound is the same code on both builds";
    const std::string name0 = ReplacedAmpersands(std::string(200, '&')) + "100000";
    const std::size_t frame = KeptManifestOf({}).size();
    const std::size_t names = (kLargestManifest - frame) / (KeptManifestOf({{name0, "n"}}).size() - frame);
    for (const std::size_t past : {std::size_t{0}, std::size_t{1}}) {
        INSTALLED_APP app = OnOneVolume();
        XML xml;
        UPDATE_RECORD record;
        // Each "&" takes five bytes in the manifest; "x"s make up the rest exactly.
        std::vector<std::string> targets(names);
        const auto expectedOf = [&targets] {
            std::vector<std::pair<std::string, std::string>> kept;
            for (const std::string& target : targets) kept.push_back({ReplacedAmpersands(target), "n"});
            return KeptManifestOf(kept);
        };
        for (std::size_t i = 0; i < names; ++i) targets[i] = std::string(200, '&') + std::to_string(100000 + i);
        const std::size_t missing = kLargestManifest + past - expectedOf().size();
        ASSERT_LT(missing, names) << past;
        for (std::size_t i = 0; i < missing; ++i) targets[i] += 'x';
        const std::string expected = expectedOf();
        ASSERT_EQ(expected.size(), kLargestManifest + past);
        for (const std::string& target : targets) WriteBytes(app.StagingFolder() / target, "n");
        std::string manifest = "<update>";
        for (const std::string& target : targets) manifest += "<file target=\"" + std::string(ReplacedAmpersands(target)) + "\"/>";
        WriteBytes(app.Manifest(), manifest + "</update>");
        {
            MOVE_STAND_IN standIn(ERROR_SHARING_VIOLATION, kEveryMove, "&&&");
            ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
        }
        EXPECT_EQ(record.KeptCount(), past == 0 ? names : 0) << past;
        if (past == 0) {
            EXPECT_EQ(ReadBytes(app.Manifest()), expected);
        } else {
            EXPECT_EQ(record.SkippedCount(), names);  // each recorded as failed
            EXPECT_FALSE(fs::exists(app.StagingFolder()));
        }
    }
}

// Each kept entry carries the fingerprint of its staged file as it was kept: one
// that could not be read at its move (held without sharing) is read again for
// the rewrite, and one kept before and unreadable throughout keeps the one it
// was kept with. A target that is the manifest in another case is never kept;
// the same name in a subfolder is staged under another name and is.
TEST(KeptManifest, EachKeptEntryCarriesItsFingerprint) {
    const std::string keptBefore = KeptManifestOf({{"a.txt", "new a.txt"}});
    struct CASE {
        const char* name;
        std::string manifest;
        std::vector<std::string> staged;  // each as "new NAME"
        std::size_t refusedReads;          // of the staged a.txt, from the first
        std::vector<std::string> outcomes;
        std::string rewritten;
    } const cases[] = {
        {"unreadable at its move, readable at the rewrite", ManifestOf({"a.txt", "b.txt"}), {"a.txt", "b.txt"}, 1,
         {"kept a.txt", "kept b.txt"}, KeptManifestOf({{"a.txt", "new a.txt"}, {"b.txt", "new b.txt"}})},
        {"kept before, unreadable at the step and at the rewrite", keptBefore, {"a.txt"}, kEveryMove,
         {"kept a.txt"}, keptBefore},
        {"kept before, unreadable at the step, readable at the rewrite", keptBefore, {"a.txt"}, 1,
         {"kept a.txt"}, keptBefore},
        {"the manifest in another case", ManifestOf({"Config.xml", "a.txt", "sub/config.xml"}),
         {"a.txt", "sub$config.xml"}, 0, {"failed Config.xml", "kept a.txt", "kept sub/config.xml"},
         KeptManifestOf({{"a.txt", "new a.txt"}, {"sub/config.xml", "new sub$config.xml"}})},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app = OnOneVolume();
        for (const std::string& name : c.staged) WriteBytes(app.StagingFolder() / name, "new " + name);
        WriteBytes(app.Manifest(), c.manifest);
        XML xml;
        UPDATE_RECORD record;
        {
            // Each entry's move fails as in use, at every try; the rewrite's rename passes.
            const std::size_t entries = c.outcomes.size();
            MOVE_STAND_IN standIn(ERROR_SHARING_VIOLATION, entries * (std::size(MOVE_PATIENCE::kDelays) + 1));
            standIn.RefuseReads(LauncherPath(app.StagingFolder() / "a.txt"), c.refusedReads);
            ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
        }
        EXPECT_EQ(OutcomesOf(record), c.outcomes) << c.name;
        EXPECT_EQ(ReadBytes(app.Manifest()), c.rewritten) << c.name;
        TREE staging = {{"config.xml", c.rewritten}};
        for (const std::string& name : c.staged) staging[name] = "new " + name;
        EXPECT_EQ(TreeOf(app.StagingFolder()), staging) << c.name;
    }
}

// What stands at the first temporary name (natively: a link, one that leads
// nowhere included) is passed over and stays: the manifest goes through the next.
TEST(KeptManifest, WhatStandsAtATemporaryNameStays) {
    if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
    struct CASE {
        const char* name;
        bool leadsSomewhere;
    } const cases[] = {{"a link that leads nowhere", false}, {"a link to a file", true}};
    for (const CASE& c : cases) {
        TEMP_FOLDER staging, outside;
        if (c.leadsSomewhere) WriteBytes(outside.Path() / "file", "outside");
        fs::create_symlink(outside.Path() / "file", staging.Path() / "~config.tmp");
        WriteBytes(staging.Path() / "config.xml", "old");
        WriteBytes(staging.Path() / "a.txt", "new a.txt");
        const ANSI_TEXT folder = LauncherPath(staging.Path());
        std::vector<KEPT_ENTRY> kept = {{"a.txt", folder + "\\a.txt", ""}};
        EXPECT_TRUE(WriteKeptManifest(folder, folder + "\\config.xml", kept, FOLDED_NAMES())) << c.name;
        EXPECT_EQ(ReadBytes(staging.Path() / "config.xml"), KeptManifestOf({{"a.txt", "new a.txt"}})) << c.name;
        EXPECT_TRUE(fs::is_symlink(staging.Path() / "~config.tmp")) << c.name;
        EXPECT_FALSE(fs::exists(staging.Path() / "~config1.tmp")) << c.name;
        EXPECT_EQ(TreeOf(outside.Path()), c.leadsSomewhere ? (TREE{{"file", "outside"}}) : TREE()) << c.name;
    }
}

// ---- Files held open without sharing: under wine, which enforces sharing modes ----

class HeldFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kOnWindows) GTEST_SKIP() << "sharing modes exist on the Windows build";
    }
    void Apply() { ApplyStagedUpdate(LauncherPath(app_.Install()) + "\\", LauncherPath(app_.AppDataFolder()), xml_, record_); }
    // Each name in data as "old NAME", staged as "new NAME", the manifest listing them in order.
    void Stage(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            WriteBytes(app_.Data() / name, "old " + name);
            WriteBytes(app_.StagingFolder() / name, "new " + name);
        }
        WriteBytes(app_.Manifest(), ManifestOf(names));
    }
    INSTALLED_APP app_;
    XML xml_;
    UPDATE_RECORD record_;
};

TEST_F(HeldFiles, AMoveWaitsForALockThatGoesAfterASecond) {
    Stage({"a.txt", "b.txt", "c.txt"});
    const HANDLE held = Hold(app_.Data() / "b.txt");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        CloseHandle(held);
    });
    Apply();
    release.join();
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(ReadBytes(app_.Data() / name), std::string("new ") + name) << name;
    EXPECT_FALSE(fs::exists(app_.StagingFolder()));
}

// The one case that waits out the delays: a file held for the whole step keeps
// its old content, and the step completes with the other entries applied; the
// held file's staged copy stays, listed alone, for the next start.
TEST_F(HeldFiles, AFileHeldLongerThanTheBoundKeepsItsOldContent) {
    Stage({"a.txt", "b.txt"});
    const HANDLE held = Hold(app_.Data() / "a.txt");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NO_THROW(Apply());
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(app_.Data() / "a.txt"), "old a.txt");
    EXPECT_EQ(ReadBytes(app_.Data() / "b.txt"), "new b.txt");
    EXPECT_EQ(TreeOf(app_.StagingFolder()), (TREE{{"a.txt", "new a.txt"}, {"config.xml", KeptManifestOf({{"a.txt", "new a.txt"}})}}));
}

// A staged file held without sharing past the bound cannot be moved nor read:
// it is kept all the same, listed without a fingerprint it could not take, and
// arrives at the next start once released.
TEST_F(HeldFiles, AStagedFileHeldLongerThanTheBoundArrivesOnceReleased) {
    Stage({"a.txt", "b.txt"});
    const HANDLE held = Hold(app_.StagingFolder() / "a.txt");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NO_THROW(Apply());
    CloseHandle(held);
    EXPECT_EQ(OutcomesOf(record_), (std::vector<std::string>{"kept a.txt", "moved b.txt"}));
    EXPECT_EQ(ReadBytes(app_.Data() / "a.txt"), "old a.txt");
    EXPECT_EQ(ReadBytes(app_.StagingFolder() / "a.txt"), "new a.txt");
    EXPECT_EQ(ReadBytes(app_.Manifest()), ManifestOf({"a.txt"}));

    UPDATE_RECORD next;
    ApplyStagedUpdate(LauncherPath(app_.Install()) + "\\", LauncherPath(app_.AppDataFolder()), xml_, next);
    EXPECT_EQ(OutcomesOf(next), (std::vector<std::string>{"moved a.txt"}));
    EXPECT_EQ(ReadBytes(app_.Data() / "a.txt"), "new a.txt");
    EXPECT_FALSE(fs::exists(app_.StagingFolder()));
}

// A marker that is read but cannot be deleted (held without delete sharing)
// would ask again at every start: it asks for nothing.
TEST_F(HeldFiles, AMarkerThatCannotBeDeletedAsksForNothing) {
    WriteBytes(app_.RestartMarker(), "1");
    const HANDLE held = CreateFileA(LauncherPath(app_.RestartMarker()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    BYTE_BUFFER buffer;
    EXPECT_FALSE(ConsumeRestartMarker(LauncherPath(app_.RestartMarker()), buffer));
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(app_.RestartMarker()), "1");
}

}  // namespace

namespace {

// A whole step that cannot put back what it set aside starts no host on the
// mix: it raises, leaves its journal, and the next start's undoing (before its
// first launch) brings the old release back whole, the update staged as it was.
TEST(WholeStep, AnUndoThatFailsLeavesItsJournalForTheNextStart) {
    INSTALLED_APP app = OnOneVolume();
    WriteBytes(app.Data() / "a.txt", "old a");
    WriteBytes(app.Data() / "b.old", "old b");
    WriteBytes(app.StagingFolder() / "a.txt", "new a");
    WriteBytes(app.StagingFolder() / "b.old", "new b");
    WriteBytes(app.Manifest(), "<update launcher-update=\"whole\"><file target=\"a.txt\"/><file target=\"b.old\"/></update>");
    const TREE staged = TreeOf(app.StagingFolder());
    const ANSI_TEXT dataFolder = LauncherPath(app.Data()) + "\\";
    XML xml;
    UPDATE_RECORD record;
    bool stuck = false;
    {
        // b.old's move in fails as in use, and so does every putting back of a
        // set-aside file (its source ends in ".old" too).
        MOVE_STAND_IN standIn(ERROR_SHARING_VIOLATION, kEveryMove, ".old");
        try {
            ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
        } catch (const UPDATE_STUCK&) {
            stuck = true;
        }
    }
    EXPECT_TRUE(stuck);
    EXPECT_TRUE(fs::exists(app.Data() / kAsideFolderName / "journal"));
    EXPECT_EQ(ReadBytes(app.Data() / "b.old"), "old b");

    const STAGING staging = StagingOf(LauncherPath(app.AppDataFolder()));
    EXPECT_EQ(FinishInterruptedStep(dataFolder, &staging), INTERRUPTED_STEP::FINISHED);
    EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "old a");
    EXPECT_EQ(ReadBytes(app.Data() / "b.old"), "old b");
    EXPECT_EQ(TreeOf(app.StagingFolder()), staged);
    EXPECT_FALSE(fs::exists(app.Data() / kAsideFolderName));
    // Nothing left: the next start asks one question and goes on.
    EXPECT_EQ(FinishInterruptedStep(dataFolder, &staging), INTERRUPTED_STEP::NONE);
}

}  // namespace
