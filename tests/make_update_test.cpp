// launcher-tool make-update, run as built on real release trees.
#include <gtest/gtest.h>

#include <functional>

#include "support/installed_app.h"
#include "support/tool_run.h"
#include "update/staged_update.h"
#include "xml/xml.h"

namespace {

// Two releases' data folders and an output folder, side by side.
class MakeUpdate : public ::testing::Test {
public:
    fs::path Old() const { return temp_.Path() / "old"; }
    fs::path New() const { return temp_.Path() / "new"; }
    fs::path Out() const { return out_; }

    void SetUp() override {
        fs::create_directories(Old());
        fs::create_directories(New());
    }
    TOOL_RUN Make() const {
        return RunTool({"make-update", ToolArgument(Old()), ToolArgument(New()), ToolArgument(Out())});
    }

    TEMP_FOLDER temp_;
    fs::path out_ = temp_.Path() / "out";
};

TEST_F(MakeUpdate, StagesWhatIsNewOrChangedByContentListedInSortedOrder) {
    WriteBytes(Old() / "version.txt", "1.0\n");
    WriteBytes(Old() / "same.txt", "unchanged");
    WriteBytes(Old() / "img" / "a.png", "old a");
    // Same content, far older time stamp: not an update.
    fs::last_write_time(Old() / "same.txt", fs::last_write_time(Old() / "same.txt") - std::chrono::hours(24 * 400));
    WriteBytes(New() / "version.txt", "2.0\n");  // same size, other bytes
    WriteBytes(New() / "same.txt", "unchanged");
    WriteBytes(New() / "img" / "a.png", "new a");
    WriteBytes(New() / "a" / "z.txt", "z");
    WriteBytes(New() / "a.txt", "a");
    WriteBytes(New() / "a b.txt", "a b");

    const TOOL_RUN run = Make();

    EXPECT_EQ(run.exitCode, 0u) << run.err;
    const TREE expected = {
        {"config.xml", ManifestOf({"a b.txt", "a.txt", "a/z.txt", "img/a.png", "version.txt"})},
        {"a b.txt", "a b"},
        {"a.txt", "a"},
        {"a$z.txt", "z"},
        {"img$a.png", "new a"},
        {"version.txt", "2.0\n"},
    };
    EXPECT_EQ(TreeOf(Out()), expected);
    EXPECT_EQ(run.err, "");
}

TEST_F(MakeUpdate, WarnsOfFilesGoneFromNewAndStagesTheRest) {
    WriteBytes(Old() / "welcome.txt", "hello");
    WriteBytes(Old() / "old" / "gone.txt", "gone");
    WriteBytes(New() / "version.txt", "2.0");

    const TOOL_RUN run = Make();

    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.err.find("warning: old/gone.txt is in OLD but not in NEW"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("warning: welcome.txt is in OLD but not in NEW"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(Out() / "config.xml"), ManifestOf({"version.txt"}));
}

TEST_F(MakeUpdate, MarkupInNamesReadsBackThroughTheLaunchersReader) {
    std::vector<std::string> names = {"a&b.txt", "it's \"quoted\".txt", "x<y>.txt"};
    if (!kOnWindows) names.push_back("tab\there.txt");  // Windows allows neither quotes, angles nor tabs
    if (kOnWindows) names = {"a&b.txt", "it's.txt"};
    for (const std::string& name : names) WriteBytes(New() / "sub" / name, name);

    const TOOL_RUN run = Make();

    ASSERT_EQ(run.exitCode, 0u) << run.err;
    XML manifest;
    ASSERT_EQ(manifest.Load(LauncherPath(Out() / "config.xml")).status, pugi::status_ok);
    std::vector<std::string> read;
    for (pugi::xml_node node = FirstManifestEntry(manifest); node; node = node.next_sibling())
        if (node.attribute("target")) read.push_back(node.attribute("target").value());
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back("sub/" + name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);
}

// Every refusal: a clear message, a non-zero exit and nothing written to OUT.
TEST_F(MakeUpdate, RefusesWritingNothing) {
    struct CASE {
        const char* name;
        bool nativeOnly;  // wine can make neither links nor such names
        std::function<void(MakeUpdate&)> arrange;
        const char* says;
    } const cases[] = {
        {"a parent-folder component", true,
         [](MakeUpdate& t) { WriteBytes(t.New() / "..." / "x.txt", "x"); },
         ".../x.txt: the launcher would skip it (climbs-to-a-parent"},
        {"a link in NEW", true,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "real" / "x.txt", "x");
             fs::create_directory_symlink(t.New() / "real", t.New() / "linked");
         },
         "NEW holds a link, linked"},
        {"a link in OLD on the way", true,
         [](MakeUpdate& t) {
             fs::create_directories(t.temp_.Path() / "elsewhere");
             fs::create_directory_symlink(t.temp_.Path() / "elsewhere", t.Old() / "img");
             WriteBytes(t.New() / "img" / "a.png", "a");
         },
         "img/a.png: the launcher would skip it (link-on-the-way"},
        {"a file where NEW has a folder", false,
         [](MakeUpdate& t) {
             WriteBytes(t.Old() / "img", "a file");
             WriteBytes(t.New() / "img" / "a.png", "a");
         },
         "img/a.png: the launcher would skip it (file-in-the-way"},
        {"a folder where NEW has a file", false,
         [](MakeUpdate& t) {
             WriteBytes(t.Old() / "img" / "a.png", "a");
             WriteBytes(t.New() / "img", "now a file");
         },
         "img: the launcher would skip it (destination-is-a-folder"},
        {"two targets, one staged name", false,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "a" / "b", "1");
             WriteBytes(t.New() / "a$b", "2");
         },
         "a/b: staged as a$b, the name of a$b as well"},
        {"two staged names Windows reads as one", true,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "A" / "b", "1");
             WriteBytes(t.New() / "a$B", "2");
         },
         "a$B: staged as a$B, the name of A/b as well"},
        {"a target staged as the manifest", false,
         [](MakeUpdate& t) { WriteBytes(t.New() / "config.xml", "<settings/>"); },
         "config.xml: staged as config.xml, the name of the manifest as well"},
        {"a staged name longer than Windows allows", false,
         [](MakeUpdate& t) { WriteBytes(t.New() / std::string(200, 'a') / std::string(60, 'b'), "x"); },
         "is longer than the 255 characters Windows allows in a name"},
        {"an OUT that is not empty", false,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "v.txt", "2");
             WriteBytes(t.Out() / "left.txt", "from before");
         },
         "OUT is not empty"},
        {"an OUT that is a file", false,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "v.txt", "2");
             WriteBytes(t.Out(), "a file");
         },
         "OUT is not a folder"},
        {"an OUT the Windows form cannot name", true,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "v.txt", "2");
             t.out_ = t.temp_.Path() / "a\\b";  // natively a backslash is part of a name
         },
         "OUT has no Windows form"},
        {"an OLD that is missing", false, [](MakeUpdate& t) { fs::remove(t.Old()); }, "OLD is not a folder"},
        {"a NEW that is a file", false,
         [](MakeUpdate& t) {
             fs::remove(t.New());
             WriteBytes(t.New(), "a file");
         },
         "NEW is not a folder"},
    };
    for (const CASE& c : cases) {
        if (c.nativeOnly && kOnWindows) continue;
        SCOPED_TRACE(c.name);
        RemoveTreeForcibly(Old());
        RemoveTreeForcibly(New());
        RemoveTreeForcibly(Out());
        out_ = temp_.Path() / "out";
        SetUp();
        c.arrange(*this);
        const bool outStood = fs::exists(fs::symlink_status(Out()));
        const TREE outBefore = fs::is_directory(Out()) ? TreeOf(Out()) : TREE();
        const std::optional<std::string> outFile = ReadBytes(Out());

        const TOOL_RUN run = Make();

        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(run.err.rfind("launcher-tool: refused: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(fs::exists(fs::symlink_status(Out())), outStood);
        if (fs::is_directory(Out())) EXPECT_EQ(TreeOf(Out()), outBefore);
        else EXPECT_EQ(ReadBytes(Out()), outFile);
    }
}

// What make-update writes is what the launcher applies: after one start the
// install's data holds NEW's files (and OLD's files NEW lacks).
TEST(MakeUpdateRoundTrip, TheLauncherAppliesTheMadeUpdate) {
    INSTALLED_APP app;
    TEMP_FOLDER releases;
    const fs::path next = releases.Path() / "new";
    fs::copy(app.Data(), next, fs::copy_options::recursive);
    WriteBytes(app.Data() / "version.txt", "1.0");
    WriteBytes(app.Data() / "welcome.txt", "welcome");
    WriteBytes(next / "version.txt", "2.0");
    WriteBytes(next / "extras" / "deep" / "notes.txt", "notes");
    const TREE before = TreeOf(app.Data());

    const TOOL_RUN run = RunTool({"make-update", ToolArgument(app.Data()), ToolArgument(next),
                                  ToolArgument(app.StagingFolder())});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(app.Run(), 0u);

    TREE expected = before;
    expected["version.txt"] = "2.0";
    expected["extras"] = "<folder>";
    expected["extras/deep"] = "<folder>";
    expected["extras/deep/notes.txt"] = "notes";
    EXPECT_EQ(TreeOf(app.Data(), {app.Data() / "host-log.txt", app.Data() / "host-plan.txt"}), expected);
    EXPECT_FALSE(fs::exists(app.StagingFolder()));
}

}  // namespace
