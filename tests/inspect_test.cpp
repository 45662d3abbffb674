// launcher-tool inspect, run as built on real installs: what it reports, and
// that it changes nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include "support/code_page.h"
#include "support/installed_app.h"
#include "support/tool_run.h"
#include "update/staged_update.h"
#include "update/update_record.h"

namespace {

using JSON = nlohmann::json;

// Splits at line feeds and drops the feeds. A final line feed adds no empty last element, so
// back() is the last line printed; an empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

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
            // Not there yet: in data itself, and in a folder the step makes.
            {"fresh.txt", "move", "  move fresh.txt -> ", false, false},
            {"new/fresh.txt", "move", "  move new/fresh.txt -> ", false, false},
            // data\\img stands, and "img " inside a path is another folder.
            {"img /b.png", "ambiguous-folder-name", "  skip img /b.png: ambiguous-folder-name", false, false},
            // Moved away by the first entry.
            {"version.txt", "staged-file-missing", "  skip version.txt: staged-file-missing", false, false},
        };
        // Wine can make no links; the POSIX layer, like a POSIX system, knows no
        // sharing modes, so a file is in use only under wine.
        // A staged name past 255 bytes, which no system here can reach: skipped as
        // such, and the report says how long it is.
        static const std::string distant = "far/" + std::string(300, 'x');
        static const std::string distantLine = "  skip " + distant + ": beyond-the-path-limit";
        cases.push_back({distant.c_str(), "beyond-the-path-limit", distantLine.c_str(), false, false});
        if (kOnWindows) cases.push_back({"held.txt", "move", "  move held.txt -> ", false, true});
        else cases.push_back({"linked/x.txt", "link-on-the-way", "  skip linked/x.txt: link-on-the-way", false, false});

        WriteBytes(app_.Data() / "version.txt", "1.0");
        WriteBytes(app_.Data() / "folder" / "inside.txt", "kept");
        WriteBytes(app_.Data() / "plain.txt", "a file");
        fs::create_directories(app_.Data() / "img");
        WriteBytes(app_.Data() / "locked.txt", "old");
        MakeReadOnly(app_.Data() / "locked.txt", true);
        WriteBytes(app_.Data() / "held.txt", "old");
        if (!kOnWindows) fs::create_directory_symlink(elsewhere_.Path(), app_.Data() / "linked");
        std::vector<std::string> targets;
        for (const VERDICT_CASE& c : cases) {
            targets.push_back(c.target);
            if (std::string(c.target) != "missing.txt" && std::string(c.verdict) != "beyond-the-path-limit")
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
        // As the step waits: each of the four delays for this file, and the step's bound for all.
        if (cases[i].inUse) {
            EXPECT_NE(line.find("(in use: the launcher retries it after 100, 200, 400 and 800 ms (1.5 s for this file; "
                                "the whole update step waits 10 s at most), then keeps it staged for the next start)"),
                      std::string::npos)
                << line;
        }
        const JSON& entry = json["entries"][i];
        EXPECT_EQ(entry["target"], cases[i].target);
        EXPECT_EQ(entry["verdict"], cases[i].verdict);
        EXPECT_EQ(entry["readOnly"], cases[i].readOnly);
        EXPECT_EQ(entry["inUse"], cases[i].inUse);
        // The user's own install: every destination may be replaced, read-only and held ones too.
        EXPECT_EQ(entry["notWritable"], false);
        EXPECT_EQ(line.find("not-writable"), std::string::npos) << line;
        if (std::string(cases[i].verdict) == "beyond-the-path-limit") {
            const std::string length = std::to_string(entry["pathLength"].get<std::size_t>());
            EXPECT_GT(entry["pathLength"].get<std::size_t>(), 300u);
            EXPECT_NE(line.find("the path has " + length + " bytes, above the 259 "), std::string::npos) << line;
        }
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

    for (const JSON& entry : json["entries"]) {
        const std::string target = entry["target"];
        if (entry["makesFolders"] == true)
            for (std::size_t slash = target.find('/'); slash != std::string::npos; slash = target.find('/', slash + 1))
                expected[target.substr(0, slash)] = "<folder>";
        if (entry["verdict"] == "move") expected[target] = "new";
    }
    EXPECT_EQ(TreeOf(app_.Data(), {app_.Data() / "host-log.txt", app_.Data() / "host-plan.txt"}), expected);
    EXPECT_FALSE(fs::exists(app_.Install() / "outside.txt"));
    EXPECT_EQ(app_.Launches(), json["secondLaunch"] == true ? 2 : 1);
}

// Four names try the choice of fonts: the extension counts in either case (a.TTF), another
// extension does not (notes.txt), and a folder with a font's name is left out.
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
    // Sorted because the order in which a folder is listed is not part of what is promised here;
    // "a.TTF" then comes before "b.ttf".
    std::sort(fonts.begin(), fonts.end());
    EXPECT_EQ(fonts, (std::vector<std::string>{ToolArgument(app_.Data() / "fonts" / "a.TTF"),
                                               ToolArgument(app_.Data() / "fonts" / "b.ttf")}));
    EXPECT_EQ(json["manifest"], "none");
    EXPECT_EQ(json["secondLaunch"], false);
}

TEST_F(Inspect, GivesTheRestartMarkersVerdictAndLeavesTheMarker) {
    // The size is given beside the bytes because one case holds zero bytes, where a plain C string
    // would end. Zeros after the "1" still ask for a restart; a line feed after it does not.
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
        // Clears the marker of the round before. In the first round there is none, and fs::remove
        // then returns false without throwing.
        fs::remove(app_.RestartMarker());
        if (c.bytes != nullptr) WriteBytes(app_.RestartMarker(), std::string(c.bytes, c.size));
        EXPECT_EQ(RunJson()["restartMarker"], c.verdict);
        // The launcher consumes the marker it reads; the tool must leave it, whatever its verdict.
        EXPECT_EQ(fs::exists(app_.RestartMarker()), c.bytes != nullptr);
    }
}

TEST_F(Inspect, SaysWhyThereIsNoPerUserStorage) {
    // An id that would lead to a neighbouring folder is no plain name. Without a per-user folder
    // there is nowhere to look for a marker or a manifest, so the marker's verdict is null and the
    // manifest's names the reason.
    app_.WriteDescriptor("<application><id>../other</id></application>");
    JSON json = RunJson();
    EXPECT_EQ(json["perUserStorage"], "id-not-a-name");
    EXPECT_EQ(json["perUserFolder"], nullptr);
    EXPECT_EQ(json["manifest"], "no-user-storage");
    EXPECT_EQ(json["restartMarker"], nullptr);

    // Without --appdata the tool reads AppData as the launcher does.
    app_.WriteDescriptor("<application><id>" + app_.Id() + "</id></application>");
    // The good id is back by now, so the unset variable is the one thing that stands in the way.
    // The lambda is called at once and limits the life of noAppData to this single run of the
    // tool.
    const TOOL_RUN run = [&] {
        const SCOPED_VARIABLE noAppData("AppData", std::nullopt);
        return RunTool({"inspect", ToolArgument(app_.Install()), "--json"});
    }();
    EXPECT_EQ(JSON::parse(run.out)["perUserStorage"], "no-appdata");

    // With --appdata given again, the same install has its per-user folder, and the plain report
    // names it.
    const TOOL_RUN plain = Run(false);
    EXPECT_NE(plain.out.find("per-user folder: " + ToolArgument(app_.AppDataFolder())), std::string::npos) << plain.out;
}

TEST_F(Inspect, SaysWhenTheDescriptorDoesNotLoad) {
    app_.WriteDescriptor("<application><id>broken");
    const JSON json = RunJson();
    EXPECT_EQ(json["descriptorLoads"], false);
    // Where the parser stops and what it found there, as for the manifest.
    EXPECT_EQ(json["descriptorReason"], "the parser stops 22 bytes in: Start-end tags mismatch");
    EXPECT_FALSE(json.contains("entries"));
    EXPECT_NE(Run(false).out.find("descriptor: does not load (the parser stops 22 bytes in: Start-end tags mismatch): "
                                  "the launcher shows \"Corrupt application.\""),
              std::string::npos);
}

TEST_F(Inspect, SaysWhenTheManifestDoesNotLoadOrLiesBehindALink) {
    // Each says why: where the parser stopped and what it found there, or the bound.
    struct CASE {
        const char* name;
        std::string bytes;
        const char* why;
    } const cases[] = {
        {"cut short", "<update><file target=", "the parser stops 20 bytes in: Error parsing element attribute"},
        {"not XML", "just some text", "the parser stops 14 bytes in: No document element found"},
        {"an element left open", "<update><file target=\"a.txt\"/>", "the parser stops 29 bytes in: Start-end tags mismatch"},
        {"past the bound", "<update>" + std::string(kLargestManifest, ' ') + "</update>",
         "it is larger than the 2097152 bytes (2 MiB) the launcher loads: it has 2097169 bytes"},
    };
    WriteBytes(app_.RestartMarker(), "1");
    JSON json;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(app_.Manifest(), c.bytes);
        json = RunJson();
        EXPECT_EQ(json["manifest"], "does-not-load");
        EXPECT_EQ(json["manifestReason"], c.why);
        EXPECT_EQ(json["secondLaunch"], false);
        EXPECT_NE(Run(false).out.find(std::string("update: does-not-load (") + c.why +
                                      "; the manifest does not load: nothing moved"),
                  std::string::npos);
    }
    WriteBytes(app_.Manifest(), ManifestOf({}));
    EXPECT_EQ(RunJson()["manifestReason"], nullptr);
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
    EXPECT_EQ(record["version"], "launcher-update-record 3");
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
                                 "last update: moved 2, removed 0, kept 0 for the next start, skipped 2; no restart followed");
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

// A record as another program may leave one: its targets are printed as the
// manifest's are, one line per entry, the whole report; in JSON as valid UTF-8
// with the raw bytes beside. A text that breaks the record's format anywhere is
// no record.
TEST_F(Inspect, ShowsAnyRecordOnItsOwnLinesOrNotAtAll) {
    const std::string v1 = "launcher-update-record 1\n", v2 = "launcher-update-record 2\nstep 1\n";
    struct CASE {
        const char* name;
        std::string record;
        std::vector<std::string> lines;  // of the plain report, from "last update:" on; none: not a record
        std::string target, targetBytes;  // of the JSON's first entry; targetBytes "" when there is none
    } const cases[] = {
        {"a line end and a forged line", v2 + "moved 0 a%0Asecond launch: yes: staged-file-missing\n"
                                               "end moved=1 kept=0 skipped=0 restart=no\n",
         {"last update: moved 1, removed 0, kept 0 for the next start, skipped 0; no restart followed",
          "  moved a\\x0Asecond launch: yes: staged-file-missing"},
         "a\nsecond launch: yes: staged-file-missing", ""},
        {"bytes that are no UTF-8", v2 + "kept 32 b\xff\xfe.txt\nend moved=0 kept=1 skipped=0 restart=yes\n",
         {"last update: moved 0, removed 0, kept 1 for the next start, skipped 0; a restart followed",
          "  kept b\\xFF\\xFE.txt: error 32 (in use)"},
         "b\xEF\xBF\xBD\xEF\xBF\xBD.txt", "62fffe2e747874"},
        {"a NUL, and version 1", v1 + "failed 5 c%00d\nend moved=0 kept=0 skipped=1 restart=no\n",
         {"last update: moved 0, removed 0, kept 0 for the next start, skipped 1; no restart followed",
          "  skipped c\\x00d: failed, error 5 (access denied)"},
         std::string("c\0d", 3), ""},
        {"a quote and a backslash", v2 + "moved 0 q\"\\\"\nend moved=1 kept=0 skipped=0 restart=no\n",
         {"last update: moved 1, removed 0, kept 0 for the next start, skipped 0; no restart followed", "  moved q\"\\\""},
         "q\"\\\"", ""},
        {"an ESC escaped, and an error of no name", v2 + "failed 4390 e%1B[2J\nend moved=0 kept=0 skipped=1 restart=no\n",
         {"last update: moved 0, removed 0, kept 0 for the next start, skipped 1; no restart followed",
          "  skipped e\\x1B[2J: failed, error 4390"},
         "e\x1b[2J", ""},
        // The update of six files with one held, and the restart's step that kept it again.
        {"two steps", "launcher-update-record 2\nstep 1\nmoved 0 1\nmoved 0 2\nmoved 0 3\nmoved 0 4\nmoved 0 5\n"
                      "moved 0 6\nkept 32 7\nend moved=6 kept=1 skipped=0 restart=yes\nstep 2\nkept 32 7\n"
                      "end moved=0 kept=1 skipped=0 restart=no\n",
         {"last update: moved 6, removed 0, kept 1 for the next start, skipped 0, in 2 steps; a restart followed",
          "  step 1 (per-file): moved 6, removed 0, kept 1, skipped 0; a restart followed", "    moved 1", "    moved 2", "    moved 3",
          "    moved 4", "    moved 5", "    moved 6", "    kept 7: error 32 (in use)",
          "  step 2 (per-file): moved 0, removed 0, kept 1, skipped 0; no restart followed", "    kept 7: error 32 (in use)"},
         "1", ""},
        {"a raw CR", v2 + "moved 0 a\r\nend moved=1 kept=0 skipped=0 restart=no\n", {}, "", ""},
        {"an ESC in the outcome word", v2 + "moved\x1b[31m 0 a\nend moved=1 kept=0 skipped=0 restart=no\n", {}, "", ""},
        {"more entries than the counts say", v2 + "moved 0 a\nmoved 0 b\nend moved=1 kept=0 skipped=0 restart=no\n",
         {}, "", ""},
        {"an outcome of no known word", v2 + "second 0 a\nend moved=0 kept=0 skipped=1 restart=no\n", {}, "", ""},
    };
    for (const CASE& c : cases) {
        WriteBytes(app_.LocalStore() / "update.log", c.record);
        const TOOL_RUN plain = Run(false);
        EXPECT_EQ(plain.exitCode, 0u) << c.name;
        const std::vector<std::string> lines = Lines(plain.out);
        // The whole report, to its last line, each line of its own.
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.back(), "second launch: no") << c.name << ": " << plain.out;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("second launch:", 0) == 0; }), 1)
            << c.name;
        const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("last update:", 0) == 0; });
        ASSERT_NE(first, lines.end()) << c.name << ": " << plain.out;
        const JSON json = RunJson();
        if (c.lines.empty()) {
            EXPECT_EQ(*first, "last update: update.log is not a record of this launcher's") << c.name;
            EXPECT_EQ(json["lastUpdate"]["state"], "not-a-record") << c.name;
            continue;
        }
        EXPECT_EQ(std::vector<std::string>(first, std::min(first + c.lines.size(), lines.end())), c.lines) << c.name;
        EXPECT_EQ((first + c.lines.size())->rfind("update:", 0), 0u) << c.name << ": " << plain.out;
        const JSON& entry = json["lastUpdate"]["entries"][0];
        EXPECT_EQ(entry["target"], c.target) << c.name;
        if (c.targetBytes.empty()) EXPECT_FALSE(entry.contains("targetBytes")) << c.name;
        else EXPECT_EQ(entry["targetBytes"], c.targetBytes) << c.name;
    }
    const JSON json = RunJson();
    EXPECT_EQ(json["lastUpdate"]["state"], "not-a-record");
    WriteBytes(app_.LocalStore() / "update.log", cases[1].record);
    const JSON held = RunJson();
    const JSON& record = held["lastUpdate"];
    EXPECT_EQ(record["entries"][0]["errorName"], "in use");
    EXPECT_EQ(record["entries"][0]["error"], 32);
    EXPECT_EQ(record["entries"][0]["step"], 1);
    WriteBytes(app_.LocalStore() / "update.log", cases[5].record);
    const JSON steps = RunJson();
    const JSON& run = steps["lastUpdate"];
    EXPECT_EQ(run["moved"], 6);
    EXPECT_EQ(run["kept"], 1);
    EXPECT_EQ(run["restart"], true);
    ASSERT_EQ(run["steps"].size(), 2u);
    EXPECT_EQ(run["steps"][1]["moved"], 0);
    EXPECT_EQ(run["steps"][1]["restart"], false);
    EXPECT_EQ(run["entries"][7]["step"], 2);
}

// An install whose folder's path has about 250 characters: the system reaches it
// everywhere, but its host (+14) and its fonts' pattern (+17) lie past 259. Its
// name fills up what the temporary folder ("launcher-test-" and up to 16 hex
// digits) leaves.
INSTALLED_APP InstallOf250Characters() {
    // With a temporary folder of 4 characters this is 4 + 1 + 30 for the longest folder name + 1
    // for the next separator = 36, which leaves 214 letters to reach 250. The base must stay at or
    // below 250, since the subtraction is unsigned and would wrap to a huge count.
    const std::size_t base = ToolArgument(fs::temp_directory_path() / "launcher-test-0123456789abcdef").size() + 1;
    return INSTALLED_APP(UniqueName("app"), std::string(250 - base, 'i'));
}

// The host as the launcher finds it; one the launcher cannot start is started
// by no one, and the launcher still exits 0.
TEST(InspectHost, SaysWhetherTheLauncherCanStartTheHost) {
    // Each case changes a complete install through arrange and names the one verdict that must
    // result; the first changes nothing and shows that an ordinary host is found.
    struct CASE {
        const char* name;
        bool nativeOnly;
        std::function<void(INSTALLED_APP&)> arrange;
        const char* verdict;
    } const cases[] = {
        {"a host", false, [](INSTALLED_APP&) {}, "starts"},
        {"no host", false, [](INSTALLED_APP& app) { app.RemoveHost(); }, "missing"},
        {"a folder", false,
         [](INSTALLED_APP& app) {
             app.RemoveHost();
             // A folder under the host's name: the path exists, but it is no program.
             fs::create_directories(app.Data() / "data.run");
         },
         "a-folder"},
        {"a host that may not be executed", true,
         [](INSTALLED_APP& app) {
             // Takes away all three execute bits and leaves the others, so the file can still be
             // read. With one bit left, a superuser running the tests could still execute it.
             fs::permissions(app.Data() / "data.run", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                             fs::perm_options::remove);
         },
         "not-executable"},
    };
    for (const CASE& c : cases) {
        if (c.nativeOnly && kOnWindows) continue;
        SCOPED_TRACE(c.name);
        INSTALLED_APP app;
        c.arrange(app);
        const TOOL_RUN run = RunTool({"inspect", ToolArgument(app.Install()), "--json"});
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const JSON json = JSON::parse(run.out);
        EXPECT_EQ(json["host"], c.verdict);
        EXPECT_EQ(json["hostPath"], ToolArgument(app.Data() / "data.run"));
        const TOOL_RUN plain = RunTool({"inspect", ToolArgument(app.Install())});
        EXPECT_NE(plain.out.find(std::string("host: ") + c.verdict + " " + ToolArgument(app.Data() / "data.run")),
                  std::string::npos)
            << plain.out;
        const bool starts = std::string(c.verdict) == "starts";
        // For a host that cannot start, the plain report must also warn that the launcher gives no
        // sign of it.
        if (!starts) {
            EXPECT_NE(plain.out.find("exits 0 without a word"), std::string::npos) << plain.out;
        }
        // What the launcher then does.
        EXPECT_EQ(app.Run(), 0u);
        // The exit code is 0 in each case, so the count of launches is what tells whether the host
        // ran.
        EXPECT_EQ(app.Launches(), starts ? 1 : 0);
    }
}

// A path too long to start a program by: natively no volume gives short names,
// so the host is too long; wine gives each long name a short one.
TEST(InspectHost, SaysWhenTheHostsPathIsTooLongToStart) {
    const INSTALLED_APP app = InstallOf250Characters();
    // The temporary name may have fewer than 16 digits, hence the range. Even the shortest length
    // allowed, 246, gives a host path of 246 + 14 = 260 characters, one past the limit.
    ASSERT_GE(ToolArgument(app.Install()).size(), 246u);
    ASSERT_LE(ToolArgument(app.Install()).size(), 250u);
    const TOOL_RUN run = RunTool({"inspect", ToolArgument(app.Install()), "--json"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const JSON json = JSON::parse(run.out);
    const TOOL_RUN plain = RunTool({"inspect", ToolArgument(app.Install())});
    if (kOnWindows) {
        EXPECT_EQ(json["host"], "starts-by-short-name");
        // Checked first because get<std::string>() throws on a null value.
        ASSERT_TRUE(json["hostShortPath"].is_string());
        EXPECT_LE(json["hostShortPath"].get<std::string>().size(), 259u);
        // The short path must lead to a real file, not merely be short enough.
        EXPECT_TRUE(fs::exists(fs::u8path(json["hostShortPath"].get<std::string>())));
    } else {
        EXPECT_EQ(json["host"], "too-long");
        EXPECT_EQ(json["hostShortPath"], nullptr);
        EXPECT_NE(plain.out.find("characters, above 259; the path is longer than a program can be started by"),
                  std::string::npos)
            << plain.out;
    }
}

// The fonts the launcher registers: under wine the listing of a folder past the
// limit fails, and the report says why there are none.
TEST(InspectFonts, SayWhyAFontsFolderPastTheLimitGivesNone) {
    const INSTALLED_APP app = InstallOf250Characters();
    ASSERT_GE(ToolArgument(app.Install()).size(), 246u);
    ASSERT_LE(ToolArgument(app.Install()).size(), 250u);
    // A real font is put there, so that a count of 0 under wine can come from the limit and not
    // from an empty folder.
    WriteBytes(app.Data() / "fonts" / "a.ttf", "a");
    const TOOL_RUN run = RunTool({"inspect", ToolArgument(app.Install()), "--json"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const JSON json = JSON::parse(run.out);
    const TOOL_RUN plain = RunTool({"inspect", ToolArgument(app.Install())});
    if (kOnWindows) {
        EXPECT_EQ(json["fonts"].size(), 0u);
        EXPECT_EQ(json["fontsFolderTooLong"], true);
        EXPECT_NE(plain.out.find("fonts: 0 (the fonts folder's pattern has "), std::string::npos) << plain.out;
        EXPECT_NE(plain.out.find("the launcher registers none)"), std::string::npos) << plain.out;
    } else {
        EXPECT_EQ(json["fonts"], JSON::array({ToolArgument(app.Data() / "fonts" / "a.ttf")}));
        EXPECT_EQ(json["fontsFolderTooLong"], false);
    }
}

// Each entry's verdict once the entries before it are done: the files they
// moved and the folders they made decide. The oracle is the launcher itself:
// the data tree inspect's verdicts predict is the one the launcher leaves.
TEST(InspectFollowsEarlierEntries, AsTheLauncherDoes) {
    // What to place in the staging folder. A null content asks for a folder and later decides what
    // the move is expected to leave in data.
    struct STAGED {
        const char* name;      // in the staging folder
        const char* content;   // null: a folder holding "inner.txt"
    };
    // The verdicts and makesFolders run parallel to the targets and are read by the same index, so
    // a new case needs one of each per target. For example "m/n.txt" has no staged file but still
    // makes the folder "m", and the later entry "m" then meets a folder.
    struct CASE {
        const char* name;
        std::vector<std::string> targets;
        std::vector<STAGED> staged;
        std::vector<const char*> dataFiles;  // in data before, each holding "old"
        std::vector<const char*> verdicts;
        std::vector<bool> makesFolders;
        bool nativeOnly = false;  // wine moves a folder over a file, which Windows refuses
    } const cases[] = {
        {"a file, then its folder", {"x/y.txt", "x"}, {{"x$y.txt", "1"}, {"x", "2"}}, {},
         {"move", "destination-is-a-folder"}, {true, false}},
        {"a file, then a file below it", {"x", "x/y.txt"}, {{"x", "1"}, {"x$y.txt", "2"}}, {},
         {"move", "file-in-the-way"}, {false, false}},
        {"a folder alone", {"x/"}, {{"x$", "1"}}, {}, {"destination-is-a-folder"}, {true}},
        {"deep, then a folder of the way", {"a/b/c.txt", "a/b"}, {{"a$b$c.txt", "1"}, {"a$b", "2"}}, {},
         {"move", "destination-is-a-folder"}, {true, false}},
        {"two files in one new folder", {"d/e.txt", "d/f.txt"}, {{"d$e.txt", "1"}, {"d$f.txt", "2"}}, {},
         {"move", "move"}, {true, false}},
        {"one staged file named twice", {"g.txt", "g.txt"}, {{"g.txt", "1"}}, {"g.txt"},
         {"move", "staged-file-missing"}, {false, false}},
        {"a missing file still makes its folders", {"m/n.txt", "m"}, {{"m", "2"}}, {},
         {"staged-file-missing", "destination-is-a-folder"}, {true, false}},
        {"a staged folder over a file", {"h"}, {{"h", nullptr}}, {"h"}, {"folder-over-a-file"}, {false}, true},
        {"a staged folder, then a file into it", {"k", "k/l.txt"}, {{"k", nullptr}, {"k$l.txt", "2"}}, {},
         {"move", "move"}, {false, false}},
        {"a file over an old file, then below it", {"o.txt", "o.txt/p"}, {{"o.txt", "1"}, {"o.txt$p", "2"}}, {"o.txt"},
         {"move", "file-in-the-way"}, {false, false}},
    };
    for (const CASE& c : cases) {
        if (c.nativeOnly && kOnWindows) continue;
        SCOPED_TRACE(c.name);
        INSTALLED_APP app;
        for (const char* file : c.dataFiles) WriteBytes(app.Data() / file, "old");
        std::map<std::string, const char*> contents;
        for (const STAGED& staged : c.staged) {
            if (staged.content != nullptr) WriteBytes(app.StagingFolder() / staged.name, staged.content);
            else WriteBytes(app.StagingFolder() / staged.name / "inner.txt", "inner");
            // Remembers the content under the staged name, so that a move can be turned into its
            // expected result further down.
            contents[staged.name] = staged.content;
        }
        WriteBytes(app.Manifest(), ManifestOf(c.targets));
        // The tool runs before the launcher, which would use up the staged files and the manifest.
        const TOOL_RUN run = RunTool({"inspect", ToolArgument(app.Install()), "--appdata", ToolArgument(app.AppDataRoot()), "--json"});
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const JSON json = JSON::parse(run.out);
        ASSERT_EQ(json["entries"].size(), c.targets.size()) << run.out;

        // The tree the launcher should leave, built by applying the reported verdicts one after
        // another. It rests on the report and not on the table, so the last comparison sets the
        // tool against the launcher directly.
        TREE expected = TreeOf(app.Data());
        for (std::size_t i = 0; i < c.targets.size(); ++i) {
            const JSON& entry = json["entries"][i];
            EXPECT_EQ(entry["verdict"], c.verdicts[i]) << c.targets[i];
            EXPECT_EQ(entry["makesFolders"], c.makesFolders[i]) << c.targets[i];
            std::string target = c.targets[i];
            // Adds each folder on the way, cut off at each slash: "a/b/c.txt" gives "a" and "a/b",
            // and "x/" gives "x". This comes before the verdict is looked at, since a skipped
            // entry may have made folders too.
            if (entry["makesFolders"] == true)
                for (std::size_t slash = target.find('/'); slash != std::string::npos; slash = target.find('/', slash + 1))
                    expected[target.substr(0, slash)] = "<folder>";
            if (entry["verdict"] != "move") continue;
            // Looked up for moves alone. The name is turned back into its staged form, so
            // "x/y.txt" finds "x$y.txt"; a null found here means that a folder was staged.
            const char* content = contents[std::string(ANSI_TEXT(target).ReplaceAll("/", "$"))];
            if (content != nullptr) {
                expected[target] = content;
            } else {
                expected[target] = "<folder>";
                // A folder moves with what is in it, so its inner file is expected at the new
                // place as well.
                expected[target + "/inner.txt"] = "inner";
            }
        }
        EXPECT_EQ(app.Run(), 0u);
        EXPECT_EQ(TreeOf(app.Data(), {app.Data() / "host-log.txt", app.Data() / "host-plan.txt"}), expected);
    }
}

// An install for all users that this user cannot write: inspect, run as that
// user, asks each destination what the update step will ask, and the launcher
// run as the same user then keeps or fails exactly the entries it marks
// not-writable. The same install made the user's own takes every file.
TEST(InspectAsAnotherUser, MarksWhatTheUserMayNotReplaceAsTheLauncherFindsIt) {
    if (kOnWindows) GTEST_SKIP() << "natively: wine runs as one user";
    if (std::system("test \"$(id -u)\" = 0") != 0) GTEST_SKIP() << "needs root, to run as the user nobody";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "needs setpriv";
    struct CASE {
        const char* target;
        bool stands;        // data holds an old file there
        bool readOnly;      // that old file is read-only
        bool makesFolders;  // its folder is missing
    } const cases[] = {
        {"version.txt", true, false, false},
        {"help/readme.txt", true, false, false},
        {"locked.txt", true, true, false},
        {"help/new.txt", false, false, false},
        {"fresh/made.txt", false, false, true},
    };
    const std::string asNobody = kAsNobody;
    for (const bool writable : {false, true}) {
        SCOPED_TRACE(writable ? "the user's own install" : "an install the user cannot write");
        INSTALLED_APP app;
        std::vector<std::string> targets;
        for (const CASE& c : cases) {
            targets.push_back(c.target);
            WriteBytes(app.StagingFolder() / std::string(ANSI_TEXT(c.target).ReplaceAll("/", "$")), "new");
            if (c.stands) WriteBytes(app.Data() / c.target, "old");
            if (c.readOnly) MakeReadOnly(app.Data() / c.target, true);
        }
        WriteBytes(app.Manifest(), ManifestOf(targets));
        GiveToNobody(app, writable);
        const fs::path report = app.AppDataRoot().parent_path() / "report.json";
        const std::string inspect = asNobody + "'" + (ProgramFolder() / "launcher-tool").string() + "' inspect '" +
                                    app.Install().string() + "' --appdata '" + app.AppDataRoot().string() +
                                    "' --json > '" + report.string() + "'";
        ASSERT_EQ(std::system(inspect.c_str()), 0);
        const JSON json = JSON::parse(*ReadBytes(report));
        ASSERT_EQ(json["entries"].size(), std::size(cases)) << json.dump(2);
        const std::string plain = asNobody + "'" + (ProgramFolder() / "launcher-tool").string() + "' inspect '" +
                                  app.Install().string() + "' --appdata '" + app.AppDataRoot().string() + "' > '" +
                                  report.string() + "'";
        ASSERT_EQ(std::system(plain.c_str()), 0);
        const std::vector<std::string> lines = Lines(*ReadBytes(report));

        ASSERT_EQ(std::system((asNobody + "'" + (app.Install() / kLauncherProgram).string() + "'").c_str()), 0);

        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const CASE& c = cases[i];
            SCOPED_TRACE(c.target);
            const JSON& entry = json["entries"][i];
            EXPECT_EQ(entry["verdict"], "move");
            EXPECT_EQ(entry["makesFolders"], c.makesFolders);
            EXPECT_EQ(entry["notWritable"], !writable);
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.rfind(std::string("  move ") + c.target + " -> ", 0) == 0;
            });
            ASSERT_NE(line, lines.end());
            EXPECT_EQ(line->find("(not-writable: this user may not ") != std::string::npos, !writable) << *line;
            // Kept for the next start where a file could not be replaced or made in its
            // folder; where even its folder cannot be made, the move fails and the
            // staged file goes with the staging folder.
            const std::optional<std::string> landed = ReadBytes(app.Data() / c.target);
            EXPECT_EQ(landed.value_or("<none>"), writable ? "new" : c.stands ? "old" : "<none>");
            const bool kept = !writable && !c.makesFolders;
            EXPECT_EQ(fs::exists(app.StagingFolder() / std::string(ANSI_TEXT(c.target).ReplaceAll("/", "$"))), kept);
            if (kept) {
                EXPECT_NE(line->find("keeps it staged for the next start"), std::string::npos) << *line;
            }
        }
    }
}

// Names from the manifest and the descriptor cannot forge or break a report:
// one line per entry in the plain report, valid UTF-8 in --json with the raw
// bytes of a name that is not text beside it.
TEST(InspectReports, CannotBeForgedOrBrokenByNames) {
    // One name in four forms: as written in the XML, as the launcher reads it, as JSON text and as
    // printed. In JSON each byte that is not valid UTF-8 becomes one replacement character, three
    // for the end of "half"; the plain report writes such bytes and control characters as \x and
    // two hex digits.
    struct CASE {
        const char* target;      // as the manifest's attribute gives it (XML)
        std::string bytes;       // the target the launcher reads
        std::string text;        // as --json gives it
        bool notText;            // --json carries targetBytes
        const char* printed;     // how the plain line begins after "  skip " or "  move "
    } const cases[] = {
        {"a&#10;  move x -&gt; elsewhere", "a\n  move x -> elsewhere", "a\n  move x -> elsewhere", false,
         "a\\x0A  move x -> elsewhere"},
        {"b&#13;&#10;second launch: yes", "b\r\nsecond launch: yes", "b\r\nsecond launch: yes", false,
         "b\\x0D\\x0Asecond launch: yes"},
        {"tab&#9;here", "tab\there", "tab\there", false, "tab\\x09here"},
        {"bell\x7F", "bell\x7F", "bell\x7F", false, "bell\\x7F"},
        {"next\xC2\x85line", "next\xC2\x85line", "next\xC2\x85line", false, "next\\xC2\\x85line"},
        {"caf\xE9", "caf\xE9", "caf\xEF\xBF\xBD", true, "caf\\xE9"},
        {"over\xC0\xAFlong", "over\xC0\xAFlong", "over\xEF\xBF\xBD\xEF\xBF\xBDlong", true, "over\\xC0\\xAFlong"},
        {"half\xED\xA0\x80", "half\xED\xA0\x80", "half\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", true, "half\\xED\\xA0\\x80"},
        {"\xF0\x9F\x98\x80 &quot;quoted&quot; back\\slash", "\xF0\x9F\x98\x80 \"quoted\" back\\slash",
         "\xF0\x9F\x98\x80 \"quoted\" back\\slash", false, "\xF0\x9F\x98\x80 \"quoted\" back\\slash"},
    };
    // Natively an id may hold bytes that are no UTF-8: the folder is made here. (An
    // id with control characters gets no per-user storage: it has no entries.)
    const std::string hostile = kOnWindows ? "" : "id with\xFF" "bytes";
    // Kept apart from the hostile part because the expected id is put together from both again
    // below, where the bad byte reads differently in each form.
    const std::string plainPart = UniqueName("app");
    INSTALLED_APP app(hostile + plainPart);
    std::string manifest = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n";
    // The targets are XML already, with references such as &#10; in them, so they go in as they
    // stand.
    for (const CASE& c : cases) manifest += std::string("  <file target=\"") + c.target + "\"/>\n";
    manifest += "</update>\n";
    TEMP_FOLDER appData;
    const fs::path staging = appData.Path() / fs::u8path(app.Id()) / "Local Store" / "update";
    // No staged files are laid down: this test looks at how names are shown and accepts a move or
    // a skip for any entry.
    WriteBytes(staging / "config.xml", manifest);
    WriteBytes(appData.Path() / fs::u8path(app.Id()) / "Local Store" / "restart", "1");

    const TOOL_RUN json = RunTool({"inspect", ToolArgument(app.Install()), "--appdata", ToolArgument(appData.Path()), "--json"});
    const TOOL_RUN plain = RunTool({"inspect", ToolArgument(app.Install()), "--appdata", ToolArgument(appData.Path())});

    ASSERT_EQ(json.exitCode, 0u) << json.err;
    JSON report;
    // The parser refuses strings that are not valid UTF-8, so getting through it shows that no raw
    // bad byte reached the output.
    ASSERT_NO_THROW(report = JSON::parse(json.out)) << json.out;
    // The literal is split before "bytes" because a hex escape takes in every hex digit that
    // follows, and "b" is one.
    EXPECT_EQ(report["applicationId"], (kOnWindows ? "" : "id with\xEF\xBF\xBD" "bytes") + plainPart);
    EXPECT_EQ(report.contains("applicationIdBytes"), !kOnWindows);
    ASSERT_EQ(report["entries"].size(), std::size(cases)) << json.out;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const CASE& c = cases[i];
        SCOPED_TRACE(c.printed);
        const JSON& entry = report["entries"][i];
        EXPECT_EQ(entry["target"], c.text);
        EXPECT_EQ(entry.contains("targetBytes"), c.notText);
        if (c.notText) {
            std::string hex;
            for (const char byte : c.bytes) {
                char two[3];
                // The inner cast keeps a byte such as E9 from being widened as a negative number,
                // which would print more than two digits. The target "caf\xE9" gives "636166e9";
                // the buffer holds two digits and the final zero.
                std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(static_cast<unsigned char>(byte)));
                hex += two;
            }
            EXPECT_EQ(entry["targetBytes"], hex);
        }
    }
    const std::vector<std::string> lines = Lines(plain.out);
    std::vector<std::string> entryLines;
    for (const std::string& line : lines)
        if (line.rfind("  move ", 0) == 0 || line.rfind("  skip ", 0) == 0) entryLines.push_back(line);
    // The first target printed as it is would start a line of its own with "  move " and make ten
    // lines out of nine entries.
    ASSERT_EQ(entryLines.size(), std::size(cases)) << plain.out;
    // Both "  move " and "  skip " have 7 characters, so the name starts at the same place
    // whichever verdict it got.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(entryLines[i].substr(7).rfind(cases[i].printed, 0), 0u) << entryLines[i];
    // The second target contains a line that looks like the report's own verdict; the one true
    // line must remain the only one.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("second launch:", 0) == 0; }), 1);
    if (!kOnWindows) {
        EXPECT_NE(plain.out.find("application id: id with\\xFF" "bytes" + plainPart), std::string::npos)
            << plain.out;
    }
    // Lines() has taken out the line feeds, so a control byte found here came through from a name.
    // The cast matters where char is signed: the bytes of valid UTF-8 above 7F would be negative
    // and count as below 0x20.
    for (const std::string& line : lines)
        for (const char byte : line) EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20) << line;
}

TEST(InspectRefuses, AnInstallThatIsNotAFolderAndUnknownWords) {
    TEMP_FOLDER temp;
    const TOOL_RUN missing = RunTool({"inspect", ToolArgument(temp.Path() / "missing")});
    EXPECT_EQ(missing.exitCode, 1u);
    EXPECT_NE(missing.err.find("refused: INSTALL is not a folder"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find("259"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");
    // Past the limit, the message says what it is: the folder may stand where the system cannot reach.
    const fs::path distant = temp.Path() / std::string(250, 'f');
    const TOOL_RUN tooFar = RunTool({"inspect", ToolArgument(distant)});
    EXPECT_EQ(tooFar.exitCode, 1u);
    EXPECT_NE(tooFar.err.find("characters, and without long paths the system takes 259 at most"), std::string::npos)
        << tooFar.err;
    struct CASE {
        std::vector<std::string> words;
        const char* says;  // on standard error before the usage; null: only the usage
    } const cases[] = {
        {{}, nullptr},
        {{"inspect"}, "inspect needs INSTALL, the install folder"},
        {{"inspect", ToolArgument(temp.Path()), "--verbose"}, "not understood: --verbose"},
        {{"inspect", ToolArgument(temp.Path()), "--appdata"}, "--appdata needs a folder: the AppData folder the launcher would read, as --appdata DIR or --appdata=DIR"},
        {{"inspect", ToolArgument(temp.Path()), "--appdata="}, "--appdata needs a folder: the AppData folder the launcher would read, as --appdata DIR or --appdata=DIR"},
        {{"help", "unpack"}, "not understood: unpack"},
        {{"help", "inspect", "more"}, "not understood: inspect"},
        {{"inspect", ToolArgument(temp.Path()), "second"}, "not understood: second"},
        {{"make-update", "a", "b"}, "make-update needs three folders, OLD, NEW and OUT; 2 given"},
        {{"make-update", "a", "b", "c", "d"}, "not understood: d"},
        {{"make-update", "--force", "a", "b", "c"}, "not understood: --force"},
        {{"make-update", "a", "--quiet", "b", "c", "--json"}, "--quiet and --json together: --json already writes no line per file; give one"},
        {{"make-update", "--per-file", "a", "b"}, "make-update needs three folders, OLD, NEW and OUT; 2 given"},
        {{"unpack"}, "not understood: unpack"},
        {{"--help", "me"}, "not understood: me"},
    };
    for (const CASE& c : cases) {
        const TOOL_RUN run = RunTool(c.words);
        SCOPED_TRACE(c.words.empty() ? "nothing" : c.words.back());
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: launcher-tool"), std::string::npos) << run.err;
        if (c.says != nullptr) {
            EXPECT_EQ(run.err.rfind(std::string("launcher-tool: ") + c.says + "\nusage: ", 0), 0u) << run.err;
        }
    }
}

// An --appdata the launcher could not be given, having no Windows form: below a
// folder beside the layer's drive root whose name begins with the root's, or
// holding a character the code page lacks. Natively, where the layer gives the
// forms; the same folders inside the drive, or in characters the page holds, are taken.
TEST(InspectRefuses, AnAppDataWithoutAWindowsForm) {
    if (kOnWindows) GTEST_SKIP() << "natively: the POSIX layer's drive root and code page";
    TEMP_FOLDER temp;
    const fs::path root = temp.Path() / "root";
    INSTALLED_APP app(UniqueName("app"), "app", root);
    struct CASE {
        const char* name;
        const char* variable;
        const char* value;
        fs::path appData;
        bool hasAForm;
    } const cases[] = {
        {"beside the drive root, its name continued", "POSIX_LAYER_DRIVE_ROOT", "", temp.Path() / "root2" / "x", false},
        {"inside the drive root", "POSIX_LAYER_DRIVE_ROOT", "", root / "x", true},
        {"a character 1252 lacks", "POSIX_LAYER_ANSI_CODE_PAGE", "1252", root / fs::u8path("\xC5\x82"), false},
        {"a character 1252 holds", "POSIX_LAYER_ANSI_CODE_PAGE", "1252", root / fs::u8path("\xC3\xA9"), true},
    };
    for (const CASE& c : cases) {
        const SCOPED_VARIABLE variable(c.variable, *c.value != '\0' ? std::string(c.value) : root.string());
        const TOOL_RUN run = RunTool({"inspect", ToolArgument(app.Install()), "--appdata", ToolArgument(c.appData)});
        EXPECT_EQ(run.exitCode, c.hasAForm ? 0u : 1u) << c.name << ": " << run.err;
        EXPECT_EQ(run.err.find("launcher-tool: refused: --appdata has no Windows form: ") == 0, !c.hasAForm)
            << c.name << ": " << run.err;
        if (!c.hasAForm) {
            EXPECT_EQ(run.out, "") << c.name;
        }
    }
}

// A release's data folder given in place of its install folder: refused with
// the install folder to give, as make-update names the data folder for the
// opposite mistake; the install folder itself is inspected as always.
TEST(InspectRefuses, ADataFolderInPlaceOfTheInstallFolderNamingTheInstallFolder) {
    INSTALLED_APP app;
    const TOOL_RUN data = RunTool({"inspect", ToolArgument(app.Data()), "--appdata", ToolArgument(app.AppDataRoot())});
    EXPECT_EQ(data.exitCode, 1u);
    EXPECT_EQ(data.out, "");
    EXPECT_NE(data.err.find("launcher-tool: refused: INSTALL is a release's data folder (it holds META-INF and no "
                            "data folder): give the install folder, the one that holds the launcher and data, " +
                            ToolArgument(app.Install())),
              std::string::npos)
        << data.err;
    const TOOL_RUN install =
        RunTool({"inspect", ToolArgument(app.Install()), "--appdata", ToolArgument(app.AppDataRoot())});
    EXPECT_EQ(install.exitCode, 0u) << install.err;
}

// --help and -h, alone or after a command, print that usage on standard output.
TEST(ToolHelp, PrintsTheUsageOnStandardOutput) {
    struct CASE {
        std::vector<std::string> words;
        const char* begins;
    } const cases[] = {
        {{"--help"}, "usage: launcher-tool make-update OLD NEW OUT [--per-file] [--keep-removed] [--quiet | --json]\n       launcher-tool inspect"},
        {{"-h"}, "usage: launcher-tool make-update OLD NEW OUT [--per-file] [--keep-removed] [--quiet | --json]\n       launcher-tool inspect"},
        {{"inspect", "--help"}, "usage: launcher-tool inspect INSTALL [--appdata DIR] [--json]\n"},
        {{"inspect", "somewhere", "-h"}, "usage: launcher-tool inspect INSTALL"},
        {{"make-update", "-h"}, "usage: launcher-tool make-update OLD NEW OUT [--per-file] [--keep-removed] [--quiet | --json]\n  OLD, NEW: the data folders"},
        {{"make-update", "a", "b", "c", "--help"}, "usage: launcher-tool make-update OLD NEW OUT [--per-file] [--keep-removed] [--quiet | --json]\n  OLD"},
        {{"help"}, "usage: launcher-tool make-update OLD NEW OUT [--per-file] [--keep-removed] [--quiet | --json]\n       launcher-tool inspect"},
        {{"help", "inspect"}, "usage: launcher-tool inspect INSTALL [--appdata DIR] [--json]\n  INSTALL"},
        {{"help", "make-update"}, "usage: launcher-tool make-update OLD NEW OUT [--per-file] [--keep-removed] [--quiet | --json]\n  OLD, NEW: the data folders"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.words.back());
        const TOOL_RUN run = RunTool(c.words);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.out.rfind(c.begins, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    EXPECT_NE(RunTool({"--help"}).out.find("launcher-tool --version"), std::string::npos);
}

// --appdata=DIR is --appdata DIR: the marker is read from DIR alone.
TEST_F(Inspect, TakesTheAppDataFolderInEitherForm) {
    TEMP_FOLDER other;
    // The marker lies in this other folder and not in the install's own AppData, so the verdict
    // "restart" shows that the tool looked in the right one.
    WriteBytes(other.Path() / fs::u8path(app_.Id()) / "Local Store" / "restart", "1");
    for (const std::string& form : {std::string("--appdata=") + ToolArgument(other.Path()), std::string()}) {
        std::vector<std::string> words{"inspect", ToolArgument(app_.Install()), "--json"};
        // An empty form stands for the spelling in two words, which has to be added as two
        // separate arguments; the other form is a single one.
        if (form.empty()) words.insert(words.end(), {"--appdata", ToolArgument(other.Path())});
        else words.push_back(form);
        const TOOL_RUN run = RunTool(words);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const JSON json = JSON::parse(run.out);
        // The application's id is added to the given folder in both spellings, so the option names
        // the AppData root and not the application's own folder.
        EXPECT_EQ(json["perUserFolder"], ToolArgument(other.Path() / fs::u8path(app_.Id())));
        EXPECT_EQ(json["restartMarker"], "restart");
    }
}

// inspect follows the launcher's rule on the code page it runs on: a target and
// an id are converted, and only what the code page cannot hold is skipped; the
// launcher on that code page then does what it said. Natively only: the tool's
// manifest asks for UTF-8, which wine honours, and no legacy copy of it is built.
class InspectOnCodePage : public ::testing::TestWithParam<CODE_PAGE> {};

TEST_P(InspectOnCodePage, ConvertsTargetsAndTheIdAsTheLauncherDoes) {
    const CODE_PAGE page = GetParam();
    if (kOnWindows && page != CODE_PAGE::UTF8) GTEST_SKIP() << "the tool runs on UTF-8 under wine";
    const std::string so = "\xE3\x82\xBD", display = "\xE8\xA1\xA8\xE7\xA4\xBA", accented = "donn\xC3\xA9" "es";
    for (const std::string& stem : {display, accented}) {
        INSTALLED_APP app(UniqueName("app-" + stem));
        const std::vector<std::string> targets = {display + "/" + so + ".txt", accented + ".txt", "plain.txt"};
        for (const std::string& target : targets) {
            std::string staged = target;
            std::replace(staged.begin(), staged.end(), '/', '$');
            WriteBytes(app.StagingFolder() / fs::u8path(staged), "new");
        }
        WriteBytes(app.Manifest(), ManifestOf(targets));
        WriteBytes(app.RestartMarker(), "1");
        const ON_CODE_PAGE on(page, app);
        const TOOL_RUN run = RunTool({"inspect", ToolArgument(app.Install()), "--appdata", ToolArgument(app.AppDataRoot()), "--json"});
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const JSON json = JSON::parse(run.out);
        const auto holds = [page](const std::string& text) {
            const bool latin = text.find('\xC3') != std::string::npos;
            const bool japanese = text.find('\xE3') != std::string::npos || text.find('\xE8') != std::string::npos;
            return page == CODE_PAGE::UTF8 || (page == CODE_PAGE::JAPANESE ? !latin : !japanese);
        };
        SCOPED_TRACE(std::string(NameOf(page)) + " " + stem);
        // The id's folder stands (the marker is in it): the launcher reaches it by
        // its short name, and natively, where there is none, says so and starts nothing.
        EXPECT_EQ(json["perUserStorage"], holds(stem) ? "usable" : "id-folder-name-unusable");
        if (!holds(stem)) {
            EXPECT_EQ(app.Run(), 4u);  // EXIT_UNUSABLE_FOLDER_NAME
            EXPECT_EQ(app.Launches(), 0);
            continue;
        }
        ASSERT_EQ(json["entries"].size(), targets.size()) << json.dump(2);
        TREE expected = TreeOf(app.Data());
        for (std::size_t i = 0; i < targets.size(); ++i) {
            EXPECT_EQ(json["entries"][i]["target"], targets[i]);
            EXPECT_EQ(json["entries"][i]["verdict"], holds(targets[i]) ? "move" : "outside-the-code-page") << targets[i];
            if (!holds(targets[i])) continue;
            const std::size_t slash = targets[i].find('/');
            if (slash != std::string::npos) expected[targets[i].substr(0, slash)] = "<folder>";
            expected[targets[i]] = "new";
        }
        EXPECT_EQ(app.Run(), 0u);
        EXPECT_EQ(TreeOf(app.Data(), {app.Data() / "host-log.txt", app.Data() / "host-plan.txt"}), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(LegacyCodePage, InspectOnCodePage, ::testing::ValuesIn(kCodePages), CodePageTestName);

}  // namespace

namespace {

// The record's largest is the reader's bound too: a record of exactly
// kLargestUpdateRecord bytes reads, one a byte longer is none; a step that
// counts what arrived without listing it says so.
TEST_F(Inspect, ReadsARecordUpToTheLargestTheLauncherWritesAndNoMore) {
    const std::string head = std::string(kUpdateRecordVersion) + "\nstep 1 per-file\n";
    const auto recordOf = [&head](std::size_t size) {
        // Lines of entries that did not arrive, the last one's target filling to size.
        const std::string line = "failed 5 " + std::string(90, 'x') + "\n";
        std::size_t lines = 0;
        std::string body;
        const auto closing = [&lines] {
            return "end moved=0 removed=0 kept=0 skipped=" + std::to_string(lines) + " restart=no\n";
        };
        while (head.size() + body.size() + 2 * line.size() + closing().size() + 8 < size) {
            body += line;
            ++lines;
        }
        ++lines;
        const std::size_t rest = size - head.size() - body.size() - closing().size();
        body += "failed 5 " + std::string(rest - 10, 'y') + "\n";
        return head + body + closing();
    };
    for (const auto& [size, reads] : {std::pair<std::size_t, bool>{kLargestUpdateRecord, true},
                                      std::pair<std::size_t, bool>{kLargestUpdateRecord + 1, false}}) {
        const std::string record = recordOf(size);
        ASSERT_EQ(record.size(), size);
        WriteBytes(app_.LocalStore() / "update.log", record);
        EXPECT_EQ(RunJson()["lastUpdate"]["state"], reads ? "read" : "not-a-record") << size;
    }
    WriteBytes(app_.LocalStore() / "update.log",
               head + "failed 5 a.txt\nend moved=4000 removed=2 kept=0 skipped=1 restart=no\n");
    const TOOL_RUN plain = Run(false);
    EXPECT_NE(plain.out.find("(the entries are left out: the record gives the counts alone)"), std::string::npos)
        << plain.out;
    EXPECT_NE(plain.out.find("  skipped a.txt: failed, error 5 (access denied)"), std::string::npos) << plain.out;
}

}  // namespace
