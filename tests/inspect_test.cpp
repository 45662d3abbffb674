// launcher-tool inspect, run as built on real installs: what it reports, and
// that it changes nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "support/installed_app.h"
#include "support/tool_run.h"
#include "update/update_record.h"

namespace {

using JSON = nlohmann::json;

class Inspect : public ::testing::Test {
protected:
    TOOL_RUN Run(bool json) const {
        std::vector<std::string> arguments{"inspect", ToolArgument(app_.Install()), "--appdata",
                                           ToolArgument(app_.AppDataRoot())};
        if (json) arguments.push_back("--json");
        return RunTool(arguments);
    }
    JSON RunJson() const {
        const TOOL_RUN run = Run(true);
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        return JSON::parse(run.out);
    }
    // Everything the launcher may touch: the install and the per-user folder.
    TREE Everything() const {
        TREE everything = TreeOf(app_.Install());
        for (const auto& [path, what] : TreeOf(app_.AppDataFolder())) everything["appdata/" + path] = what;
        return everything;
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    struct VERDICT_CASE {
        const char* target;
        const char* verdict;
        const char* plainLine;  // how the plain line begins
        bool readOnly, inUse;
    };
    // Stages an entry for each reason the launcher skips or qualifies one, in
    // that order, and asks for a restart; "held.txt" is to be held open.
    std::vector<VERDICT_CASE> StageEveryVerdict() {
        std::vector<VERDICT_CASE> cases = {
            {"version.txt", "move", "  move version.txt -> ", false, false},
            {"../outside.txt", "climbs-to-a-parent", "  skip ../outside.txt: climbs-to-a-parent", false, false},
            {"missing.txt", "staged-file-missing", "  skip missing.txt: staged-file-missing", false, false},
            {"folder", "destination-is-a-folder", "  skip folder: destination-is-a-folder", false, false},
            {"plain.txt/x.txt", "file-in-the-way", "  skip plain.txt/x.txt: file-in-the-way", false, false},
            {"locked.txt", "move", "  move locked.txt -> ", true, false},
            // Moved away by the first entry.
            {"version.txt", "staged-file-missing", "  skip version.txt: staged-file-missing", false, false},
        };
        // Wine can make no links; the POSIX layer, like a POSIX system, knows no
        // sharing modes, so a file is in use only under wine.
        if (kOnWindows) cases.push_back({"held.txt", "move", "  move held.txt -> ", false, true});
        else cases.push_back({"linked/x.txt", "link-on-the-way", "  skip linked/x.txt: link-on-the-way", false, false});

        WriteBytes(app_.Data() / "version.txt", "1.0");
        WriteBytes(app_.Data() / "folder" / "inside.txt", "kept");
        WriteBytes(app_.Data() / "plain.txt", "a file");
        WriteBytes(app_.Data() / "locked.txt", "old");
        MakeReadOnly(app_.Data() / "locked.txt", true);
        WriteBytes(app_.Data() / "held.txt", "old");
        if (!kOnWindows) fs::create_directory_symlink(elsewhere_.Path(), app_.Data() / "linked");
        std::vector<std::string> targets;
        for (const VERDICT_CASE& c : cases) {
            targets.push_back(c.target);
            if (std::string(c.target) != "missing.txt")
                WriteBytes(app_.StagingFolder() / fs::u8path(std::string(ANSI_TEXT(c.target).ReplaceAll("/", "$"))),
                           "new");
        }
        WriteBytes(app_.Manifest(), ManifestOf(targets));
        WriteBytes(app_.RestartMarker(), "1");
        return cases;
    }

    INSTALLED_APP app_;
    TEMP_FOLDER elsewhere_;
};

// Each reason the launcher skips or qualifies an entry, in manifest order, in
// both forms; and the install and per-user folder are byte for byte as before.
TEST_F(Inspect, GivesEachEntrysVerdictInOrderAndChangesNothing) {
    const std::vector<VERDICT_CASE> cases = StageEveryVerdict();

    const TREE before = Everything();
    // Held open, sharing nothing, as a running program may hold a file.
    const ANSI_TEXT held = LauncherPath(app_.Data() / "held.txt");
    HANDLE holder = kOnWindows ? CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr)
                               : INVALID_HANDLE_VALUE;
    if (kOnWindows) {
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }

    const TOOL_RUN plain = Run(false);
    const JSON json = RunJson();

    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(plain.exitCode, 0u) << plain.err;
    const std::vector<std::string> lines = Lines(plain.out);
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("  move", 0) == 0 || l.rfind("  skip", 0) == 0; });
    ASSERT_GE(static_cast<std::size_t>(lines.end() - first), cases.size()) << plain.out;
    ASSERT_EQ(json["entries"].size(), cases.size()) << json.dump(2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].target);
        const std::string& line = first[static_cast<std::ptrdiff_t>(i)];
        EXPECT_EQ(line.rfind(cases[i].plainLine, 0), 0u) << line;
        EXPECT_EQ(line.find("read-only") != std::string::npos, cases[i].readOnly) << line;
        EXPECT_EQ(line.find("in use") != std::string::npos, cases[i].inUse) << line;
        const JSON& entry = json["entries"][i];
        EXPECT_EQ(entry["target"], cases[i].target);
        EXPECT_EQ(entry["verdict"], cases[i].verdict);
        EXPECT_EQ(entry["readOnly"], cases[i].readOnly);
        EXPECT_EQ(entry["inUse"], cases[i].inUse);
    }
    EXPECT_EQ(json["entries"][0]["destination"], ToolArgument(app_.Data() / "version.txt"));
    EXPECT_EQ(json["manifest"], "loads");
    EXPECT_EQ(json["restartMarker"], "restart");
    EXPECT_EQ(json["secondLaunch"], true);
    EXPECT_EQ(lines.back(), "second launch: yes");
}

// What inspect reports is what the launcher then does: each entry it says moves
// holds the staged file afterwards, and nothing else in data changed.
TEST_F(Inspect, ReportsWhatTheLauncherThenDoes) {
    StageEveryVerdict();
    const JSON json = RunJson();
    TREE expected = TreeOf(app_.Data());

    EXPECT_EQ(app_.Run(), 0u);

    for (const JSON& entry : json["entries"])
        if (entry["verdict"] == "move") expected[entry["target"].get<std::string>()] = "new";
    EXPECT_EQ(TreeOf(app_.Data(), {app_.Data() / "host-log.txt", app_.Data() / "host-plan.txt"}), expected);
    EXPECT_FALSE(fs::exists(app_.Install() / "outside.txt"));
    EXPECT_EQ(app_.Launches(), json["secondLaunch"] == true ? 2 : 1);
}

TEST_F(Inspect, GivesTheIdThePerUserFolderAndTheFonts) {
    WriteBytes(app_.Data() / "fonts" / "b.ttf", "b");
    WriteBytes(app_.Data() / "fonts" / "a.TTF", "a");
    WriteBytes(app_.Data() / "fonts" / "notes.txt", "not a font");
    fs::create_directories(app_.Data() / "fonts" / "folder.ttf");

    const JSON json = RunJson();

    EXPECT_EQ(json["descriptorLoads"], true);
    EXPECT_EQ(json["applicationId"], app_.Id());
    EXPECT_EQ(json["perUserStorage"], "usable");
    EXPECT_EQ(json["perUserFolder"], ToolArgument(app_.AppDataFolder()));
    std::vector<std::string> fonts = json["fonts"];
    std::sort(fonts.begin(), fonts.end());
    EXPECT_EQ(fonts, (std::vector<std::string>{ToolArgument(app_.Data() / "fonts" / "a.TTF"),
                                               ToolArgument(app_.Data() / "fonts" / "b.ttf")}));
    EXPECT_EQ(json["manifest"], "none");
    EXPECT_EQ(json["secondLaunch"], false);
}

TEST_F(Inspect, GivesTheRestartMarkersVerdictAndLeavesTheMarker) {
    struct CASE {
        const char* bytes;  // null: no marker
        std::size_t size;
        const char* verdict;
    } const cases[] = {
        {nullptr, 0, "none"},
        {"1", 1, "restart"},
        {"1\0\0", 3, "restart"},
        {"1\n", 2, "no-restart"},
        {"", 0, "no-restart"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.verdict);
        fs::remove(app_.RestartMarker());
        if (c.bytes != nullptr) WriteBytes(app_.RestartMarker(), std::string(c.bytes, c.size));
        EXPECT_EQ(RunJson()["restartMarker"], c.verdict);
        EXPECT_EQ(fs::exists(app_.RestartMarker()), c.bytes != nullptr);
    }
}

TEST_F(Inspect, SaysWhyThereIsNoPerUserStorage) {
    app_.WriteDescriptor("<application><id>../other</id></application>");
    JSON json = RunJson();
    EXPECT_EQ(json["perUserStorage"], "id-not-a-name");
    EXPECT_EQ(json["perUserFolder"], nullptr);
    EXPECT_EQ(json["manifest"], "no-user-storage");
    EXPECT_EQ(json["restartMarker"], nullptr);

    // Without --appdata the tool reads AppData as the launcher does.
    app_.WriteDescriptor("<application><id>" + app_.Id() + "</id></application>");
    const TOOL_RUN run = [&] {
        const SCOPED_VARIABLE noAppData("AppData", std::nullopt);
        return RunTool({"inspect", ToolArgument(app_.Install()), "--json"});
    }();
    EXPECT_EQ(JSON::parse(run.out)["perUserStorage"], "no-appdata");

    const TOOL_RUN plain = Run(false);
    EXPECT_NE(plain.out.find("per-user folder: " + ToolArgument(app_.AppDataFolder())), std::string::npos) << plain.out;
}

TEST_F(Inspect, SaysWhenTheDescriptorDoesNotLoad) {
    app_.WriteDescriptor("<application><id>broken");
    const JSON json = RunJson();
    EXPECT_EQ(json["descriptorLoads"], false);
    EXPECT_FALSE(json.contains("entries"));
    EXPECT_NE(Run(false).out.find("Corrupt application."), std::string::npos);
}

TEST_F(Inspect, SaysWhenTheManifestDoesNotLoadOrLiesBehindALink) {
    WriteBytes(app_.Manifest(), "<update><file target=");
    WriteBytes(app_.RestartMarker(), "1");
    JSON json = RunJson();
    EXPECT_EQ(json["manifest"], "does-not-load");
    EXPECT_EQ(json["secondLaunch"], false);
    if (kOnWindows) return;  // wine can make no links
    TEMP_FOLDER outside;
    RemoveTreeForcibly(app_.LocalStore());
    fs::create_directory_symlink(outside.Path(), app_.LocalStore());
    EXPECT_EQ(RunJson()["localStoreIsALink"], true);
    fs::remove(app_.LocalStore());
    fs::create_directories(app_.LocalStore());
    fs::create_directory_symlink(outside.Path(), app_.StagingFolder());
    EXPECT_EQ(RunJson()["manifest"], "through-a-link");
}

// The record of the last update step, as the launcher left it, in both forms;
// and what inspect says of a file in its place that is no record.
TEST_F(Inspect, ShowsTheRecordOfTheLastUpdate) {
    JSON json = RunJson();
    EXPECT_EQ(json["lastUpdate"], nullptr);
    EXPECT_NE(Run(false).out.find("last update: none"), std::string::npos);

    WriteBytes(app_.StagingFolder() / "a.txt", "new a");
    WriteBytes(app_.StagingFolder() / "sub$b c.txt", "new b");
    WriteBytes(app_.Manifest(), ManifestOf({"a.txt", "../outside.txt", "missing.txt", "sub/b c.txt"}));
    ASSERT_EQ(app_.Run(), 0u);
    const TREE before = Everything();
    json = RunJson();
    const TOOL_RUN plain = Run(false);
    EXPECT_EQ(Everything(), before);

    const JSON& record = json["lastUpdate"];
    EXPECT_EQ(record["state"], "read");
    EXPECT_EQ(record["version"], "launcher-update-record 1");
    EXPECT_EQ(record["moved"], 2);
    EXPECT_EQ(record["kept"], 0);
    EXPECT_EQ(record["skipped"], 2);
    EXPECT_EQ(record["restart"], false);
    EXPECT_EQ(record["entriesLeftOut"], false);
    const std::vector<std::tuple<std::string, int, std::string>> expected = {
        {"moved", 0, "a.txt"}, {"climbs-to-a-parent", 0, "../outside.txt"},
        {"staged-file-missing", 0, "missing.txt"}, {"moved", 0, "sub/b c.txt"}};
    ASSERT_EQ(record["entries"].size(), expected.size()) << json.dump(2);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(record["entries"][i]["outcome"], std::get<0>(expected[i]));
        EXPECT_EQ(record["entries"][i]["error"], std::get<1>(expected[i]));
        EXPECT_EQ(record["entries"][i]["target"], std::get<2>(expected[i]));
    }
    const std::vector<std::string> lines = Lines(plain.out);
    const auto first = std::find(lines.begin(), lines.end(),
                                 "last update: moved 2, kept 0 for the next start, skipped 2; no restart followed");
    ASSERT_NE(first, lines.end()) << plain.out;
    EXPECT_EQ(std::vector<std::string>(first + 1, std::min(first + 5, lines.end())),
              (std::vector<std::string>{"  moved a.txt", "  skipped ../outside.txt: climbs-to-a-parent",
                                        "  skipped missing.txt: staged-file-missing", "  moved sub/b c.txt"}));

    WriteBytes(app_.LocalStore() / "update.log", "the application's own log\n");
    EXPECT_EQ(RunJson()["lastUpdate"]["state"], "not-a-record");
    if (kOnWindows) return;  // wine can make no links
    TEMP_FOLDER outside;
    WriteBytes(outside.Path() / "log", std::string(kUpdateRecordVersion) + "\nend moved=0 kept=0 skipped=0 restart=no\n");
    fs::remove(app_.LocalStore() / "update.log");
    fs::create_symlink(outside.Path() / "log", app_.LocalStore() / "update.log");
    EXPECT_EQ(RunJson()["lastUpdate"]["state"], "link");
}

TEST(InspectRefuses, AnInstallThatIsNotAFolderAndUnknownWords) {
    TEMP_FOLDER temp;
    const TOOL_RUN missing = RunTool({"inspect", ToolArgument(temp.Path() / "missing")});
    EXPECT_EQ(missing.exitCode, 1u);
    EXPECT_NE(missing.err.find("refused: INSTALL is not a folder"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{}, {"inspect"}, {"inspect", ToolArgument(temp.Path()), "--verbose"},
          {"make-update", "a", "b"}, {"unpack"}}) {
        const TOOL_RUN run = RunTool(words);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_NE(run.err.find("usage: launcher-tool"), std::string::npos);
    }
}

}  // namespace
