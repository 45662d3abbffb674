// Hostile trees and input: what any program the user runs can leave in the
// per-user folder or the descriptor must never make the launcher touch a file
// outside the data tree and its staging folder, hang, or lose an update.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <thread>

#include "core/exit_codes.h"
#include "core/restart_marker.h"
#include "support/installed_app.h"
#include "update/staged_entry.h"
#include "update/staged_update.h"

#if !LAUNCHER_TESTS_ON_WINDOWS
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

// A target of some tens of thousands of components would once overflow the
// stack and end every later start the same way; one longer than Windows can
// address gets no move. The other entries are applied either way.
TEST(HostileInput, AVeryDeepTargetIsHandledAndTheRestApplies) {
    std::string deep;
    for (int i = 0; i < 16000; ++i) deep += "a/";
    const std::string addressable = deep + "x";            // about 32,000 bytes: made as far as the system can
    const std::string tooLong = deep + deep + "y";         // past 32,767 bytes: no move at all
    for (const std::string& target : {addressable, tooLong}) {
        INSTALLED_APP app;
        WriteBytes(app.Data() / "ok.txt", "old");
        app.PlanWrite(1, app.StagingFolder() / "ok.txt", "new");
        app.PlanWrite(1, app.StagingFolder() / "later.txt", "later");
        app.PlanWrite(1, app.Manifest(), ManifestOf({"ok.txt", target, "later.txt"}));
        app.PlanWrite(1, app.RestartMarker(), "1");
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << target.size();
        EXPECT_EQ(app.Launches(), 2) << target.size();
        EXPECT_EQ(ReadBytes(app.Data() / "ok.txt"), "new") << target.size();
        EXPECT_EQ(ReadBytes(app.Data() / "later.txt"), "later") << target.size();
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << target.size();
        RemoveTreeForcibly(app.Data() / "a");
    }
}

// An id that is not one plain name would lead the launcher into another
// application's per-user folder: it gets no per-user storage at all.
TEST(HostileInput, AnIdThatLeadsElsewhereGetsNoPerUserStorage) {
    struct CASE {
        std::string id;        // with VICTIM standing for the other application's folder name
        std::string resolves;  // where it would lead, relative to the AppData root
        bool nativeOnly;       // a name Windows cannot hold
    } const cases[] = {
        {"..\\VICTIM", "../VICTIM", false},
        {"../VICTIM", "../VICTIM", false},
        {"x\\..\\VICTIM", "VICTIM", false},
        {"x/../VICTIM", "VICTIM", false},
        {"VICTIM\\inner", "VICTIM/inner", false},
        {"VICTIM/inner", "VICTIM/inner", false},
        {"C:VICTIM", "C:VICTIM", true},
        {"..", "..", false},
        // Windows drops a trailing dot or blank: another application's folder.
        {"VICTIM.", "VICTIM", false},
        {"VICTIM ", "VICTIM", false},
        {"VICTIM. .", "VICTIM", false},
        {"VICTIM\n", "VICTIM\n", true},  // a pretty-printed descriptor's id
    };
    for (const CASE& c : cases) {
        if (c.nativeOnly && kOnWindows) continue;
        const std::string victim = UniqueName("victim");
        const std::string id = ANSI_TEXT(c.id).ReplaceAll("VICTIM", victim.c_str());
        // An AppData root of the test's own, under wine too: where the id leads
        // lies in the test's folder, never in a folder other runs share.
        INSTALLED_APP app(id, "app", fs::temp_directory_path(), fs::temp_directory_path());
        app.WriteDescriptor("<application><id>" + id + "</id></application>");
        const std::string resolves = ANSI_TEXT(c.resolves).ReplaceAll("VICTIM", victim.c_str());
        const fs::path store = app.AppDataRoot() / fs::u8path(resolves) / "Local Store";
        const bool atTheRootsParent = c.resolves.rfind("..", 0) == 0;
        WriteBytes(store / "restart", "1");
        WriteBytes(store / "update" / "config.xml", ManifestOf({"a.txt"}));
        WriteBytes(store / "update" / "a.txt", "planted");
        WriteBytes(app.Data() / "a.txt", "old");
        const TREE before = TreeOf(store);

        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.id;
        EXPECT_EQ(app.Launches(), 1) << c.id;
        EXPECT_EQ(TreeOf(store), before) << c.id;
        EXPECT_EQ(ReadBytes(app.Data() / "a.txt"), "old") << c.id;
        RemoveTreeForcibly(atTheRootsParent && c.resolves != ".." ? store.parent_path() : store);
    }
}

// A marker copied from read-only media, or made read-only, would otherwise be
// honoured at every start.
TEST(HostileInput, AReadOnlyMarkerIsConsumedOnce) {
    INSTALLED_APP app;
    WriteBytes(app.RestartMarker(), "1");
    MakeReadOnly(app.RestartMarker(), true);
    WriteBytes(app.Manifest(), "<update/>");
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);
    EXPECT_FALSE(fs::exists(app.RestartMarker()));
}

// Only "1" and zero bytes over the whole file ask for a restart, whatever its
// size; the marker is read in pieces, never whole. Sparse files keep the disk free.
TEST(HostileInput, TheMarkersVerdictCoversItsWholeSize) {
    // Past 4 GiB: the low 32 bits of its size alone would say one byte. Under
    // the sanitizers past 64 MiB, the same reading in some four thousand
    // pieces; the other two builds read the 4 GiB.
    const std::uint64_t large = (std::uint64_t{1} << (kSanitized ? 26 : 32)) + 1;
    struct CASE {
        const char* name;
        std::uint64_t size;
        char last;
        bool restart;
    } const cases[] = {
        {"'1', zeros and a last other byte", large, 'x', false},
        {"'1' and zeros only", (std::uint64_t{1} << 20) + 1, '\0', true},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        const fs::path marker = temp.Path() / "restart";
        WriteBytes(marker, "1");
        std::error_code error;
        fs::resize_file(marker, c.size, error);
        if (error) GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
        if (c.last != '\0') {
            std::fstream file(marker, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(c.size - 1));
            file.put(c.last);
            ASSERT_TRUE(file.good());
        }
        BYTE_BUFFER buffer;
        EXPECT_EQ(ConsumeRestartMarker(LauncherPath(marker), buffer), c.restart) << c.name;
        EXPECT_LE(buffer.Size(), 65536u) << c.name;
        EXPECT_FALSE(fs::exists(marker)) << c.name;
    }
}

// ---- Links at and above the staging folder (natively: wine makes no Windows links) ----

class LinksAboveTheStagingFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
        // Elsewhere: a marker asking for a restart, and an update that would
        // replace a.txt, both reachable only through a link.
        WriteBytes(outside_.Path() / "restart", "1");
        WriteBytes(outside_.Path() / "update" / "config.xml", ManifestOf({"a.txt"}));
        WriteBytes(outside_.Path() / "update" / "a.txt", "from outside");
        WriteBytes(outside_.Path() / "update" / "keep" / "precious", "precious");
        WriteBytes(app_.Data() / "a.txt", "old");
        outsideBefore_ = TreeOf(outside_.Path());
    }
    void ExpectNothingThroughTheLink() {
        EXPECT_EQ(app_.Run(), ExitStatusOf(EXIT_DONE));
        EXPECT_EQ(app_.Launches(), 1);
        EXPECT_EQ(TreeOf(outside_.Path()), outsideBefore_);
        EXPECT_EQ(ReadBytes(app_.Data() / "a.txt"), "old");
    }
    INSTALLED_APP app_;
    TEMP_FOLDER outside_;
    TREE outsideBefore_;
};

TEST_F(LinksAboveTheStagingFolder, LocalStoreIsALink) {
    fs::create_directories(app_.AppDataFolder());
    fs::create_directory_symlink(outside_.Path(), app_.LocalStore());
    ExpectNothingThroughTheLink();
}

TEST_F(LinksAboveTheStagingFolder, TheStagingFolderIsALink) {
    fs::create_directories(app_.LocalStore());
    fs::create_directory_symlink(outside_.Path() / "update", app_.StagingFolder());
    WriteBytes(app_.RestartMarker(), "1");  // a real marker: consumed, but no restart follows
    ExpectNothingThroughTheLink();
    EXPECT_FALSE(fs::exists(app_.RestartMarker()));
    EXPECT_TRUE(fs::is_symlink(app_.StagingFolder()));
}

TEST_F(LinksAboveTheStagingFolder, TheMarkerIsALink) {
    fs::create_directories(app_.LocalStore());
    fs::create_symlink(outside_.Path() / "restart", app_.RestartMarker());
    WriteBytes(app_.Manifest(), "<update/>");
    ExpectNothingThroughTheLink();
    EXPECT_TRUE(fs::is_symlink(app_.RestartMarker()));
}

TEST_F(LinksAboveTheStagingFolder, TheManifestIsALink) {
    fs::create_directories(app_.StagingFolder());
    fs::create_symlink(outside_.Path() / "update" / "config.xml", app_.Manifest());
    WriteBytes(app_.StagingFolder() / "a.txt", "staged");
    WriteBytes(app_.RestartMarker(), "1");
    ExpectNothingThroughTheLink();
}

#if !LAUNCHER_TESTS_ON_WINDOWS

// A FIFO opened as a file would block the launcher forever; Windows has no such
// thing in a folder, so it is treated as a device: never read as a file. A guard
// opens each FIFO for writing after a while, so a launcher that blocks ends and
// the test fails instead of hanging.
TEST(HostileInputNatively, AFifoInAnyFilesPlaceNeverBlocks) {
    for (const char* which : {"marker", "manifest", "font", "descriptor"}) {
        INSTALLED_APP app;
        fs::create_directories(app.StagingFolder());
        fs::create_directories(app.Data() / "fonts");
        fs::path fifo;
        if (std::string(which) == "marker") fifo = app.RestartMarker();
        if (std::string(which) == "manifest") fifo = app.Manifest();
        if (std::string(which) == "font") fifo = app.Data() / "fonts" / "a.ttf";
        if (std::string(which) == "descriptor") {
            fifo = app.Descriptor();
            fs::remove(fifo);
        }
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << which;
        if (std::string(which) != "marker") WriteBytes(app.RestartMarker(), "1");
        std::atomic<bool> done{false}, unblocked{false};
        std::thread guard([&] {
            for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (done) return;
            unblocked = true;
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        });
        const DWORD status = app.Run();
        done = true;
        guard.join();
        EXPECT_FALSE(unblocked) << which << ": the launcher blocked on the FIFO";
        const bool descriptor = std::string(which) == "descriptor";
        EXPECT_EQ(status, ExitStatusOf(descriptor ? EXIT_CORRUPT_APPLICATION : EXIT_DONE)) << which;
        EXPECT_EQ(app.Launches(), descriptor ? 0 : 1) << which;
    }
}

// A POSIX folder name holding "\" reads as two folders in the Windows form: the
// launcher would take another folder for its install folder and run its host.
TEST(HostileInputNatively, AModulePathWithoutAWindowsFormIsRefused) {
    TEMP_FOLDER temp;
    const fs::path real = temp.Path() / "app\\x";
    const fs::path decoy = temp.Path() / "app" / "x";
    fs::create_directories(real / "data");
    fs::create_directories(decoy / "data");
    fs::copy_file(ProgramFolder() / kLauncherProgram, real / kLauncherProgram);
    fs::copy_file(ProgramFolder() / "test_host", decoy / "data" / "data.run");
    fs::copy_file(ProgramFolder() / "test_host", real / "data" / "data.run");
    WriteBytes(real / "data" / "META-INF" / "AIR" / "application.xml", "<application><id>x</id></application>");
    WriteBytes(decoy / "data" / "META-INF" / "AIR" / "application.xml", "<application><id>x</id></application>");
    // Started by its POSIX path: the layer's own CreateProcessA cannot name it either.
    const std::string program = (real / kLauncherProgram).string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(static_cast<DWORD>(WEXITSTATUS(status)), ExitStatusOf(EXIT_NO_MODULE_PATH));
    EXPECT_FALSE(fs::exists(decoy / "data" / "host-log.txt"));
    EXPECT_FALSE(fs::exists(real / "data" / "host-log.txt"));
}

#endif

}  // namespace
