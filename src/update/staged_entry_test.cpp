#include "update/staged_entry.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "update/staged_update.h"
#include "update/update_record.h"

namespace {

// One step's cache of the folders of the way, over a real tree: a folder it has
// learned is not asked again, so two folders must never be learned as one.
// Each case judges its targets in order through one DATA_WAYS, making folders
// where the plan asks for them, as the update step does.
TEST(DataWays, EachLearnedFolderIsKnownAsItselfOnly) {
    struct STEP {
        const char* target;
        ENTRY_VERDICT verdict;
    };
    struct CASE {
        const char* name;
        std::vector<std::string> tree;  // below data: "d PATH" a folder, "f PATH" a file, "l PATH" a link to a folder outside
        std::vector<STEP> steps;
        bool nativeOnly = false;  // wine makes no links
    } const cases[] = {
        {"a folder under a learned one, then a file of the same name at the top",
         {"d a", "d a/b", "f b"},
         {{"a/b/x.txt", ENTRY_VERDICT::MOVE}, {"b/x.txt", ENTRY_VERDICT::FILE_IN_THE_WAY}}},
        {"two folders learned one after the other, each with a child of one name",
         {"d a", "d a/c", "d b", "f b/c"},
         {{"a/c/x.txt", ENTRY_VERDICT::MOVE}, {"b/c/x.txt", ENTRY_VERDICT::FILE_IN_THE_WAY}}},
        {"two folders learned one after the other, the second's child, then the first's",
         {"d a", "d b", "d b/c", "f a/c"},
         {{"a/x.txt", ENTRY_VERDICT::MOVE}, {"b/c/x.txt", ENTRY_VERDICT::MOVE}, {"a/c/x.txt", ENTRY_VERDICT::FILE_IN_THE_WAY}}},
        {"folders the step made, then a file of the inner one's name at the top",
         {"f m"},
         {{"n/m/x.txt", ENTRY_VERDICT::MOVE}, {"m/x.txt", ENTRY_VERDICT::FILE_IN_THE_WAY}}},
        {"a file beside a learned folder under another learned one",
         {"d a", "d a/b", "d c", "f c/b"},
         {{"a/b/x.txt", ENTRY_VERDICT::MOVE}, {"c/x.txt", ENTRY_VERDICT::MOVE}, {"c/b/x.txt", ENTRY_VERDICT::FILE_IN_THE_WAY}}},
        {"the same folders asked again", {"d a", "d a/b"},
         {{"a/b/x.txt", ENTRY_VERDICT::MOVE}, {"a/b/y.txt", ENTRY_VERDICT::MOVE}, {"a/z.txt", ENTRY_VERDICT::MOVE}}},
        {"a folder under a learned one, then a link of the same name at the top",
         {"d a", "d a/b", "l b"},
         {{"a/b/x.txt", ENTRY_VERDICT::MOVE}, {"b/x.txt", ENTRY_VERDICT::LINK_ON_THE_WAY}},
         true},
        {"folders the step made, then a link of the inner one's name at the top",
         {"l m"},
         {{"n/m/x.txt", ENTRY_VERDICT::MOVE}, {"m/x.txt", ENTRY_VERDICT::LINK_ON_THE_WAY}},
         true},
        {"two folders learned one after the other, a link under the second",
         {"d a", "d a/c", "d b", "l b/c"},
         {{"a/c/x.txt", ENTRY_VERDICT::MOVE}, {"b/c/x.txt", ENTRY_VERDICT::LINK_ON_THE_WAY}},
         true},
    };
    for (const CASE& c : cases) {
        if (kOnWindows && c.nativeOnly) continue;
        SCOPED_TRACE(c.name);
        TEMP_FOLDER temp, outside;
        const fs::path data = temp.Path() / "data", staging = temp.Path() / "update";
        fs::create_directories(data);
        for (const std::string& item : c.tree) {
            const fs::path path = data / item.substr(2);
            if (item[0] == 'd') fs::create_directories(path);
            else if (item[0] == 'f') WriteBytes(path, "a file");
            else fs::create_directory_symlink(outside.Path(), path);
        }
        for (const STEP& step : c.steps) WriteBytes(staging / std::string(StagedNameOf(step.target)), "new");

        DATA_WAYS ways(LauncherPath(data) + "\\");
        for (const STEP& step : c.steps) {
            const STAGED_ENTRY entry = StagedEntryOf(LauncherPath(staging), LauncherPath(data) + "\\", step.target);
            const ENTRY_PLAN plan = ways.Judge(entry);
            EXPECT_EQ(VerdictName(plan.verdict), std::string(VerdictName(step.verdict))) << step.target;
            if (plan.verdict == ENTRY_VERDICT::MOVE && plan.makeFolders) {
                EXPECT_TRUE(ways.MakeFolders(entry, plan)) << step.target;
            }
        }
        EXPECT_EQ(TreeOf(outside.Path()), TREE{});
    }
}

// A data folder so deep that its child's path is past what the system takes
// (259 characters under wine, the POSIX layer's 4095 bytes natively), while the
// staging folder, and so the staged file, is near the root.
fs::path DeepFolderBelow(const fs::path& root, std::size_t reach) {
    fs::path deep = root;
    while (LauncherPath(deep).size() + 1 + 100 + 7 < reach) deep /= std::string(100, 'd');
    // The last name takes the rest, less "\\data": data's own path is one short of the limit.
    deep /= std::string(reach - LauncherPath(deep).size() - 1 - 6, 'e');
    return deep;
}

// A folder of the way past the system's limit, with the staged name short: no
// folder is made, the entry is skipped with its verdict, and the record says so;
// also where a folder above it is missing and within the limit, so that the way's
// walk stops at that one first.
TEST(DataWays, AFolderOfTheWayPastTheLimitIsSkippedAsSuch) {
    const std::size_t reach = kOnWindows ? 259 : 4095;
    for (const std::string target : {"folder-past-the-limit/x.txt", "m/folder-past-the-limit/x.txt"}) {
        TEMP_FOLDER temp, appData;
        // data's own path 5 short of the limit: "data\\m" fits, "data\\m\\folder-past-the-limit" does not.
        const fs::path install = DeepFolderBelow(temp.Path(), reach - 4);
        const fs::path data = install / "data";
        fs::create_directories(data);
        const ANSI_TEXT dataFolder = LauncherPath(data) + "\\";
        ASSERT_EQ(dataFolder.size() + 4, reach) << target;
        const fs::path staging = appData.Path() / "Local Store" / "update";
        WriteBytes(staging / std::string(StagedNameOf(UTF8_TEXT(target))), "new");

        DATA_WAYS ways(dataFolder);
        const ENTRY_PLAN plan = ways.Judge(StagedEntryOf(LauncherPath(staging), dataFolder, UTF8_TEXT(target)));
        EXPECT_EQ(VerdictName(plan.verdict), std::string("beyond-the-path-limit")) << target;
        EXPECT_FALSE(plan.makeFolders) << target;

        WriteBytes(staging / "config.xml", "<update><file target=\"" + target + "\"/></update>");
        XML xml;
        UPDATE_RECORD record;
        ApplyStagedUpdate(LauncherPath(install) + "\\", LauncherPath(appData.Path()), xml, record);
        EXPECT_EQ(TreeOf(data), TREE{}) << target;
        EXPECT_FALSE(fs::exists(staging)) << target;
        const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(std::string(record.Text(false)));
        ASSERT_TRUE(read.has_value()) << target;
        ASSERT_EQ(read->entries.size(), 1u) << target;
        EXPECT_EQ(std::string(read->entries[0].outcome), "beyond-the-path-limit") << target;
        EXPECT_EQ(std::string(read->entries[0].target), target);
        EXPECT_EQ(read->skipped, 1u) << target;
        EXPECT_EQ(read->moved, 0u) << target;
    }
}

}  // namespace
