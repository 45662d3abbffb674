// A live system's faults: files others hold open for a moment, and an install
// folder on another volume than the per-user folder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/exit_codes.h"
#include "core/restart_marker.h"
#include "support/installed_app.h"
#include "update/staged_entry.h"
#include "update/file_move.h"
#include "update/staged_update.h"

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

// A copy that a crash cut short stays under its temporary name, and the staged
// file stays with it; the next run applies the entry again and leaves nothing.
TEST(LiveFaults, ACopyCutShortIsRedoneByTheNextRun) {
    INSTALLED_APP app(UniqueName("app"), "app", OtherVolume());
    XML xml;
    UPDATE_RECORD record;
    WriteBytes(app.Data() / "img" / "b.png", "old b");
    const ANSI_TEXT temporary = TemporaryNameFor(LauncherPath(app.Data() / "img" / "b.png"));
    const fs::path cut = fs::u8path(RuntimePath(temporary.c_str()));
    WriteBytes(cut, "new");  // the front of "new b"
    MakeReadOnly(cut, true);
    WriteBytes(app.StagingFolder() / "img$b.png", "new b");
    WriteBytes(app.Manifest(), ManifestOf({"img/b.png"}));
    ApplyStagedUpdate(LauncherPath(app.Install()) + "\\", LauncherPath(app.AppDataFolder()), xml, record);
    EXPECT_EQ(ReadBytes(app.Data() / "img" / "b.png"), "new b");
    EXPECT_EQ(TemporariesIn(TreeOf(app.Data())), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(app.StagingFolder()));
}

// ---- Files held open without sharing: under wine, which enforces sharing modes ----

class HeldFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kOnWindows) GTEST_SKIP() << "sharing modes exist on the Windows build";
    }
    // Opens path without sharing, as a scanner or a lingering child holds it.
    static HANDLE Hold(const fs::path& path) {
        return CreateFileA(LauncherPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    void Apply() { ApplyStagedUpdate(LauncherPath(app_.Install()) + "\\", LauncherPath(app_.AppDataFolder()), xml_, record_); }
    INSTALLED_APP app_;
    XML xml_;
    UPDATE_RECORD record_;
};

TEST_F(HeldFiles, AMoveWaitsForALockThatGoesAfterASecond) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        WriteBytes(app_.Data() / name, std::string("old ") + name);
        WriteBytes(app_.StagingFolder() / name, std::string("new ") + name);
    }
    WriteBytes(app_.Manifest(), ManifestOf({"a.txt", "b.txt", "c.txt"}));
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
    for (const char* name : {"a.txt", "b.txt"}) {
        WriteBytes(app_.Data() / name, std::string("old ") + name);
        WriteBytes(app_.StagingFolder() / name, std::string("new ") + name);
    }
    WriteBytes(app_.Manifest(), ManifestOf({"a.txt", "b.txt"}));
    const HANDLE held = Hold(app_.Data() / "a.txt");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NO_THROW(Apply());
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(app_.Data() / "a.txt"), "old a.txt");
    EXPECT_EQ(ReadBytes(app_.Data() / "b.txt"), "new b.txt");
    EXPECT_EQ(TreeOf(app_.StagingFolder()), (TREE{{"a.txt", "new a.txt"}, {"config.xml", KeptManifestOf({{"a.txt", "new a.txt"}})}}));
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
