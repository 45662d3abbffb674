// The update step asks nothing of each staged file on its own: one listing of
// the staging folder gives their attributes, and each file's one call is its
// move. Read from the system's call trace (support/call_trace.h), on both builds.
#include <gtest/gtest.h>

#include <map>

#include "core/exit_codes.h"
#include "support/call_trace.h"
#include "support/installed_app.h"
#include "update/staged_entry.h"

namespace {

// File by file and as one whole update, over new files and files that stand.
class StagedLookups : public ::testing::TestWithParam<bool> {};

// The manifest of targets, as one whole update when whole.
std::string ManifestIn(const std::vector<std::string>& targets, bool whole) {
    std::string manifest = ManifestOf(targets);
    const std::size_t root = manifest.find("<update");
    if (whole && root != std::string::npos) manifest.insert(root + 7, " launcher-update=\"whole\"");
    return manifest;
}

TEST_P(StagedLookups, OneListingInPlaceOfALookUpPerStagedFile) {
    const bool whole = GetParam();
    INSTALLED_APP app;
    std::vector<std::string> targets;
    for (int i = 0; i < 20; ++i) targets.push_back("f" + std::to_string(i) + ".bin");
    WriteBytes(app.Data() / targets[0], "standing");
    for (const std::string& target : targets) app.PlanWrite(1, app.StagingFolder() / target, target);
    app.PlanWrite(1, app.Manifest(), ManifestIn(targets, whole));
    app.PlanWrite(1, app.RestartMarker(), "1");

    CALL_TRACE trace({"GetFileAttributesA", "CreateFileA", "FindFirstFileA", "MoveFileExA", "DeleteFileA"});
    DWORD thread = 0;
    EXPECT_EQ(app.Run(&thread), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);
    for (const std::string& target : targets) EXPECT_EQ(ReadBytes(app.Data() / target), target);
    EXPECT_FALSE(fs::exists(app.StagingFolder()));

    // Every call naming a staged file, by the file; and the staging folder's listings.
    std::map<std::string, std::vector<std::string>> named;
    const std::string folder = std::string(LauncherPath(app.StagingFolder()));
    int listings = 0;
    for (const SYSTEM_CALL& call : trace.CallsOf(thread)) {
        if (call.arguments.empty()) continue;
        if (call.function == "FindFirstFileA" && call.arguments[0] == "\"" + folder + "\\*\"") ++listings;
        for (const std::string& target : targets)
            if (call.arguments[0] == "\"" + folder + "\\" + target + "\"") named[target].push_back(call.function);
    }
    EXPECT_EQ(listings, 1);
    for (const std::string& target : targets)
        EXPECT_EQ(named[target], std::vector<std::string>{"MoveFileExA"}) << target;
}

// A folder the step made holds nothing it did not put there: each new folder
// below one costs its one CreateDirectoryA, and only the outermost new folder,
// whose parent stands, is asked about first, once for all its entries.
TEST_P(StagedLookups, ANewFolderBelowANewOneIsMadeWithoutAQuestion) {
    INSTALLED_APP app;
    const std::vector<std::string> targets = {"n/a/1.bin", "n/a/2.bin", "n/b/3.bin", "n/c/d/4.bin", "n/c/d/5.bin"};
    for (const std::string& target : targets)
        app.PlanWrite(1, app.StagingFolder() / fs::u8path(std::string(StagedNameOf(UTF8_TEXT(target)))), target);
    app.PlanWrite(1, app.Manifest(), ManifestIn(targets, GetParam()));
    CALL_TRACE trace({"GetFileAttributesA", "CreateFileA", "FindFirstFileA", "CreateDirectoryA", "MoveFileExA"});
    DWORD thread = 0;
    EXPECT_EQ(app.Run(&thread), ExitStatusOf(EXIT_DONE));
    for (const std::string& target : targets) EXPECT_EQ(ReadBytes(app.Data() / target), target);

    // The calls naming each new folder, with or without its final backslash.
    const std::string data = std::string(LauncherPath(app.Data()));
    const std::vector<std::string> folders = {"n", "n\\a", "n\\b", "n\\c", "n\\c\\d"};
    std::map<std::string, std::vector<std::string>> named;
    for (const SYSTEM_CALL& call : trace.CallsOf(thread)) {
        if (call.arguments.empty()) continue;
        for (const std::string& folder : folders) {
            const std::string path = "\"" + data + "\\" + folder;
            if (call.arguments[0] == path + "\"" || call.arguments[0] == path + "\\\"")
                named[folder].push_back(call.function);
        }
    }
    EXPECT_EQ(named["n"], (std::vector<std::string>{"GetFileAttributesA", "CreateDirectoryA"}));
    for (const std::string& folder : {"n\\a", "n\\b", "n\\c", "n\\c\\d"})
        EXPECT_EQ(named[folder], std::vector<std::string>{"CreateDirectoryA"}) << folder;
}

INSTANTIATE_TEST_SUITE_P(Modes, StagedLookups, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Whole" : "FileByFile"; });

}  // namespace
