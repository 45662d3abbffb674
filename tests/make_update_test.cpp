// launcher-tool make-update, run as built on real release trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/code_page.h"
#include "support/installed_app.h"
#include "support/tool_run.h"
#include "update/staged_update.h"
#include "xml/xml.h"

namespace {

// A target of folders folders of 40 astral characters (U+1F600) each and a file
// of letters letters: 81 UTF-16 units a folder, "$" included, and letters more.
fs::path AstralName(int folders, int letters) {
    std::string face;
    for (int i = 0; i < 40; ++i) face += "\xF0\x9F\x98\x80";
    // Each folder name is 40 times four bytes, 160 bytes of UTF-8, but only 80 UTF-16 units. A
    // length check that counted bytes or code points would therefore come to a different sum than
    // Windows does.
    fs::path path;
    for (int i = 0; i < folders; ++i) path /= fs::u8path(face);
    // The count must not be negative: the cast would turn it into a huge size.
    return path / std::string(static_cast<std::size_t>(letters), 'a');
}

// What a release's data folder needs to start: the host and the descriptor.
void WriteRelease(const fs::path& data, const std::string& version = "") {
    // Nothing here makes the data folder or META-INF/AIR first; the fixture relies on WriteBytes
    // to create missing parents.
    WriteBytes(data / "data.run", "host");
    // With an empty version the versionNumber element is left out altogether, not written empty,
    // so the descriptor still loads but has no version to compare.
    WriteBytes(data / "META-INF" / "AIR" / "application.xml",
               "<application><id>com.example.App</id>" +
                   (version.empty() ? std::string() : "<versionNumber>" + version + "</versionNumber>") +
                   "</application>");
}

// text as a JSON string, for the paths and names of these tests.
std::string JsonOf(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') json += '\\';
        json += c;
    }
    return json + "\"";
}

// The manifest make-update writes: whole unless perFile, the files, then the removals.
std::string MadeManifest(const std::vector<std::string>& files, const std::vector<std::string>& removals = {},
                         bool perFile = false) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    xml += perFile ? "<update>\n" : "<update launcher-update=\"whole\">\n";
    for (const std::string& target : files) xml += "  <file target=\"" + target + "\"/>\n";
    for (const std::string& target : removals) xml += "  <remove target=\"" + target + "\"/>\n";
    return xml + "</update>\n";
}

// Two releases' data folders, the same host and descriptor in each, and an
// output folder, side by side.
class MakeUpdate : public ::testing::Test {
public:
    // Both paths are worked out afresh from the temporary folder, so they stay valid when a test
    // deletes the trees and builds them again. OUT is a field instead, because some refusal cases
    // point it elsewhere.
    fs::path Old() const { return temp_.Path() / "old"; }
    fs::path New() const { return temp_.Path() / "new"; }
    fs::path Out() const { return out_; }

    void SetUp() override {
        WriteRelease(Old());
        WriteRelease(New());
    }
    TOOL_RUN Make(const std::vector<std::string>& options = {}) const {
        std::vector<std::string> words = {"make-update", ToolArgument(Old()), ToolArgument(New()), ToolArgument(Out())};
        words.insert(words.end(), options.begin(), options.end());
        return RunTool(words);
    }

    // Declared before out_, whose initialiser uses it: fields are initialised in order of
    // declaration. Both are public because the refusal cases' lambdas reach them through a plain
    // MakeUpdate reference.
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
        {"config.xml", MadeManifest({"a b.txt", "a.txt", "a/z.txt", "img/a.png", "version.txt"})},
        {"a b.txt", "a b"},
        {"a.txt", "a"},
        {"a$z.txt", "z"},
        {"img$a.png", "new a"},
        {"version.txt", "2.0\n"},
    };
    EXPECT_EQ(TreeOf(Out()), expected);
    EXPECT_EQ(run.err, "");
}

// What OLD has and NEW lacks is removed: each file, then each folder NEW lacks
// after all it holds, deepest first, every removal after the files; a folder
// NEW still has stays, and so does an OLD file NEW has in another case.
// --keep-removed writes no removal and warns of each file instead; --per-file
// leaves the whole-update attribute out.
TEST_F(MakeUpdate, RemovesWhatNewLacksAfterTheFilesEachFolderAfterWhatItHolds) {
    WriteBytes(Old() / "welcome.txt", "hello");
    WriteBytes(Old() / "plugins" / "old.dll", "a");
    WriteBytes(Old() / "plugins" / "old" / "x.dll", "b");
    WriteBytes(Old() / "plugins" / "old" / "deep" / "y.dll", "c");
    WriteBytes(Old() / "plugins" / "kept" / "k.dll", "k");
    WriteBytes(Old() / "Help" / "a.txt", "a");
    fs::create_directories(Old() / "empty");
    WriteBytes(New() / "plugins" / "kept" / "k.dll", "k2");
    WriteBytes(New() / "help" / "a.txt", "a");
    WriteBytes(New() / "version.txt", "2.0");
    const std::vector<std::string> removals = {"empty/", "plugins/old.dll", "plugins/old/deep/y.dll", "plugins/old/deep/",
                                               "plugins/old/x.dll", "plugins/old/", "welcome.txt"};
    const std::vector<std::string> files = {"plugins/kept/k.dll", "version.txt"};
    struct CASE {
        std::vector<std::string> options;
        std::string manifest;
        bool warnsOfEachFile;
    } const cases[] = {
        {{}, MadeManifest(files, removals), false},
        {{"--per-file"}, MadeManifest(files, removals, true), false},
        {{"--keep-removed"}, MadeManifest(files), true},
        {{"--keep-removed", "--per-file"}, MadeManifest(files, {}, true), true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no option" : c.options[0] + (c.options.size() > 1 ? " " + c.options[1] : ""));
        RemoveTreeForcibly(Out());

        const TOOL_RUN run = Make(c.options);

        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(ReadBytes(Out() / "config.xml"), c.manifest);
        for (const char* file : {"plugins/old.dll", "plugins/old/x.dll", "plugins/old/deep/y.dll", "welcome.txt"})
            EXPECT_EQ(run.err.find(std::string("warning: ") + file +
                                   " is in OLD but not in NEW; with --keep-removed the update cannot remove it, so it stays") !=
                          std::string::npos,
                      c.warnsOfEachFile)
                << run.err;
        EXPECT_EQ(run.err.find("Help/a.txt is in OLD but not in NEW"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("removes plugins/old/\n") != std::string::npos, !c.warnsOfEachFile) << run.out;
    }
}

// An update that only removes still lists its removals, under a root element
// the launcher finds them in, as siblings.
TEST_F(MakeUpdate, AnUpdateThatOnlyRemovesStillListsItsRemovals) {
    WriteBytes(Old() / "gone" / "old.txt", "old");

    const TOOL_RUN run = Make();

    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(TreeOf(Out()), (TREE{{"config.xml", MadeManifest({}, {"gone/old.txt", "gone/"})}}));
    EXPECT_EQ(run.err.find("nothing changed"), std::string::npos) << run.err;
    XML manifest;
    ASSERT_EQ(manifest.Load(LauncherPath(Out() / "config.xml")).status, pugi::status_ok);
    const pugi::xml_node first = manifest.FindNode("remove");
    ASSERT_TRUE(first);
    EXPECT_STREQ(first.attribute("target").value(), "gone/old.txt");
    EXPECT_STREQ(first.next_sibling().name(), "remove");
    EXPECT_STREQ(first.next_sibling().attribute("target").value(), "gone/");
    EXPECT_STREQ(first.parent().attribute("launcher-update").value(), "whole");
}

// A removal the launcher would refuse, judged by its own rules over OLD (a name
// Windows reads two ways, a link, a file with other names, its own folder), is
// never written: a warning names it and the launcher's word, it stays, and so
// does every folder of its way. Natively only: wine can make neither such names
// nor links.
TEST_F(MakeUpdate, WritesNoRemovalTheLauncherWouldRefuse) {
    if (kOnWindows) GTEST_SKIP() << "wine makes neither links nor names Windows reads two ways";
    struct CASE {
        const char* name;
        std::function<void(MakeUpdate&)> arrange;
        const char* says;
    } const cases[] = {
        {"a trailing dot", [](MakeUpdate& t) { WriteBytes(t.Old() / "plugins" / "old.", "x"); },
         "plugins/old. is in OLD but not in NEW, and the launcher would refuse to remove it (ambiguous-folder-name: "},
        {"a folder with a trailing blank", [](MakeUpdate& t) { WriteBytes(t.Old() / "plugins" / "img " / "a.png", "x"); },
         "plugins/img /a.png is in OLD but not in NEW, and the launcher would refuse to remove it (ambiguous-folder-name: "},
        {"a device's name", [](MakeUpdate& t) { WriteBytes(t.Old() / "plugins" / "nul.txt", "x"); },
         "plugins/nul.txt is in OLD but not in NEW, and the launcher would refuse to remove it (ambiguous-folder-name: "},
        {"a link", [](MakeUpdate& t) {
             fs::create_directories(t.temp_.Path() / "elsewhere");
             WriteBytes(t.temp_.Path() / "elsewhere" / "keep.txt", "outside");
             fs::create_directory_symlink(t.temp_.Path() / "elsewhere", t.Old() / "plugins" / "linked");
         },
         "plugins/linked is in OLD but not in NEW, and the launcher would refuse to remove it (link-on-the-way: "},
        {"a file with another name outside", [](MakeUpdate& t) {
             WriteBytes(t.temp_.Path() / "outside.txt", "outside");
             fs::create_hard_link(t.temp_.Path() / "outside.txt", t.Old() / "plugins" / "linked.txt");
         },
         "plugins/linked.txt is in OLD but not in NEW, and the launcher would refuse to remove it (has-other-names: "},
        {"the folder a whole update sets files aside in", [](MakeUpdate& t) { WriteBytes(t.Old() / "~launcher-aside" / "1.old", "x"); },
         "~launcher-aside/1.old is in OLD but not in NEW, and the launcher would refuse to remove it (launcher-own-name: "},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTreeForcibly(Old());
        RemoveTreeForcibly(Out());
        fs::remove(temp_.Path() / "outside.txt");
        WriteRelease(Old());
        WriteBytes(Old() / "plugins" / "gone.dll", "x");
        c.arrange(*this);

        const TOOL_RUN run = Make();

        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_NE(run.err.find(std::string("warning: ") + c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("), so no removal is written and it stays; remove it by other means"), std::string::npos)
            << run.err;
        // The plain file beside it goes; its folder, which cannot empty, stays.
        const bool ownFolder = std::string(c.says).rfind("~launcher-aside", 0) == 0;
        EXPECT_EQ(ReadBytes(Out() / "config.xml"),
                  MadeManifest({}, ownFolder ? std::vector<std::string>{"plugins/gone.dll", "plugins/"}
                                             : std::vector<std::string>{"plugins/gone.dll"}));
        if (fs::exists(temp_.Path() / "elsewhere")) EXPECT_EQ(ReadBytes(temp_.Path() / "elsewhere" / "keep.txt"), "outside");
    }
}

// --json: what is staged, what is removed and every warning with its name, as
// one document; a refusal gives the refusals and nothing staged. --quiet: the
// summary alone.
TEST_F(MakeUpdate, JsonGivesWhatIsStagedRemovedAndEveryWarningByNameAndQuietOnlyTheSummary) {
    WriteRelease(Old(), "2.0");
    WriteRelease(New(), "1.0");
    WriteBytes(Old() / "gone.txt", "old");
    WriteBytes(Old() / "help" / "readme.txt", "old");
    WriteBytes(New() / "help" / "ReadMe.txt", "new");

    const TOOL_RUN run = Make({"--json"});

    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out,
              "{\n  \"result\": \"written\",\n  \"out\": " + JsonOf(ToolArgument(Out())) + ",\n  \"mode\": \"whole\",\n"
              "  \"staged\": [\n    {\"target\": \"META-INF/AIR/application.xml\", \"stagedName\": \"META-INF$AIR$application.xml\"},\n"
              "    {\"target\": \"help/ReadMe.txt\", \"stagedName\": \"help$ReadMe.txt\"}],\n"
              "  \"removed\": [\n    \"gone.txt\"],\n"
              "  \"warnings\": [\n    {\"name\": \"case-only-rename\", \"text\": \"help/ReadMe.txt is help/readme.txt in OLD, in "
              "another case: the update replaces that file's content, and the file keeps its name as OLD has it, "
              "help/readme.txt\"},\n"
              "    {\"name\": \"version-not-above\", \"text\": \"NEW's versionNumber 1.0 is not above OLD's 2.0: check that "
              "OLD and NEW are given in that order\"}],\n"
              "  \"refusals\": []\n}\n");
    // The warnings stay on standard error as well.
    EXPECT_NE(run.err.find("warning: NEW's versionNumber 1.0 is not above OLD's 2.0"), std::string::npos) << run.err;

    RemoveTreeForcibly(Out());
    const TOOL_RUN quiet = Make({"--quiet", "--per-file"});
    ASSERT_EQ(quiet.exitCode, 0u) << quiet.err;
    EXPECT_EQ(quiet.out, "2 file(s) staged in " + ToolArgument(Out()) +
                             " and 1 removal(s), listed in config.xml: applied file by file (--per-file)\n");

    RemoveTreeForcibly(Out());
    fs::remove(New() / "data.run");
    const TOOL_RUN refused = Make({"--json"});
    EXPECT_EQ(refused.exitCode, 1u);
    EXPECT_NE(refused.out.find("\"result\": \"refused\""), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("\"staged\": [],\n  \"removed\": [],\n  \"warnings\": [],\n  \"refusals\": [\n    \"NEW has "
                               "no data.run, the runtime host the launcher starts"),
              std::string::npos)
        << refused.out;
    EXPECT_FALSE(fs::exists(Out()));
}

// OUT given where a release is: the refusal says the order the folders go in,
// and only then; an OUT of other files does not get the hint.
TEST_F(MakeUpdate, AnOutThatHoldsAReleaseGetsTheOrderOfTheFolders) {
    struct CASE {
        const char* name;
        std::function<void(const fs::path&)> fill;
        bool hint;
    } const cases[] = {
        {"a release's data folder", [](const fs::path& out) { WriteRelease(out); }, true},
        {"a release's install folder", [](const fs::path& out) { WriteRelease(out / "data"); }, true},
        {"only a host", [](const fs::path& out) { WriteBytes(out / "data.run", "host"); }, true},
        {"other files", [](const fs::path& out) { WriteBytes(out / "left.txt", "from before"); }, false},
    };
    WriteBytes(New() / "v.txt", "2");
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTreeForcibly(Out());
        c.fill(Out());
        const TOOL_RUN run = Make();
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_NE(run.err.find("refused: OUT is not empty: "), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("make-update takes OLD NEW OUT, the output last") != std::string::npos, c.hint)
            << run.err;
    }
}

// A file renamed in case only: Windows finds OLD's file under NEW's name, the
// update replaces its content and the name keeps OLD's case; so no warning that
// the file stays, and a word of the case instead.
TEST_F(MakeUpdate, ACaseOnlyRenameReplacesTheFileAndSaysTheNameKeepsItsCase) {
    struct CASE {
        const char* oldName;
        const char* newName;
        const char* newContent;
        bool staged;
    } const cases[] = {
        {"help/readme.txt", "help/ReadMe.txt", "new text", true},
        {"Help/a.txt", "help/a.txt", "new a", true},
        {"same.txt", "SAME.txt", "old", false},  // the same content: nothing to stage
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.newName);
        RemoveTreeForcibly(Old());
        RemoveTreeForcibly(New());
        RemoveTreeForcibly(Out());
        SetUp();
        WriteBytes(Old() / c.oldName, "old");
        WriteBytes(New() / c.newName, c.newContent);
        const TOOL_RUN run = Make();
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(run.err.find("is in OLD but not in NEW"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::string("warning: ") + c.newName + " is " + c.oldName + " in OLD, in another case: "),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(std::string("the file keeps its name as OLD has it, ") + c.oldName), std::string::npos)
            << run.err;
        EXPECT_EQ(fs::exists(Out() / std::string(ANSI_TEXT(c.newName).ReplaceAll("/", "$"))), c.staged);
    }
}

TEST_F(MakeUpdate, MarkupInNamesReadsBackThroughTheLaunchersReader) {
    // Of the markup characters only these two may stand in a Windows name.
    const std::vector<std::string> names = {"a&b.txt", "it's.txt", "a&amp;b.txt"};
    // The third name holds the text "&amp;" literally. Written without escaping it would read back
    // as a&b.txt, the same as the first name, so the test tells proper escaping from none.
    for (const std::string& name : names) WriteBytes(New() / "sub" / name, name);

    const TOOL_RUN run = Make();

    // Asserted, not expected, because the steps below read the manifest this run has to have
    // written.
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    XML manifest;
    ASSERT_EQ(manifest.Load(LauncherPath(Out() / "config.xml")).status, pugi::status_ok);
    std::vector<std::string> read;
    // Siblings without a target attribute are passed over, since a missing attribute tests as
    // false. They include the entries, if there are such, that name no file.
    for (pugi::xml_node node = FirstManifestEntry(manifest); node; node = node.next_sibling())
        if (node.attribute("target")) read.push_back(node.attribute("target").value());
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back("sub/" + name);
    // The manifest is in byte order, not in the order of the list above: a&amp;b.txt comes before
    // a&b.txt, because "a" sorts before "b" after the ampersand.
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
         "a/b: staged as a$b, which Windows reads as the name of a$b as well; rename one of them"},
        {"two staged names Windows reads as one", true,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "A" / "b", "1");
             WriteBytes(t.New() / "a$B", "2");
         },
         "a$B: staged as a$B, which Windows reads as the name of A/b as well; rename one"},
        {"two names one beyond ASCII in case", true,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / fs::u8path("\xC3\x89.txt"), "1");  // É
             WriteBytes(t.New() / fs::u8path("\xC3\xA9.txt"), "2");  // é
         },
         "\xC3\xA9.txt: staged as \xC3\xA9.txt, which Windows reads as the name of \xC3\x89.txt as well"},
        {"two Greek names one in case", true,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / fs::u8path("\xCE\xA3"), "1");  // Σ
             WriteBytes(t.New() / fs::u8path("\xCF\x83"), "2");  // σ
         },
         "\xCF\x83: staged as \xCF\x83, which Windows reads as the name of \xCE\xA3 as well"},
        {"a name and the same with a dot at the end", true,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "a.txt", "1");
             WriteBytes(t.New() / "a.txt.", "2");
         },
         "a.txt.: staged as a.txt., which Windows reads as the name of a.txt as well"},
        {"a name and the same with a blank at the end", true,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "a.txt", "1");
             WriteBytes(t.New() / "a.txt ", "2");
         },
         "a.txt : staged as a.txt , which Windows reads as the name of a.txt as well"},
        {"a target in the folder a whole update sets files aside in", false,
         [](MakeUpdate& t) { WriteBytes(t.New() / "~Launcher-Aside" / "x", "x"); },
         "~Launcher-Aside/x: the launcher would skip it (launcher-own-name: "},
        {"a target staged as the manifest", false,
         [](MakeUpdate& t) { WriteBytes(t.New() / "config.xml", "<settings/>"); },
         "config.xml: staged as config.xml, which Windows reads as the name of the manifest as well"},
        {"a target staged as the launcher's record of a copy", false,
         [](MakeUpdate& t) { WriteBytes(t.New() / "~Copying", "x"); },
         "~Copying: staged as ~Copying, which Windows reads as the name of the launcher's record of a copy as well"},
        {"a staged name longer than Windows allows", false,
         [](MakeUpdate& t) { WriteBytes(t.New() / std::string(200, 'a') / std::string(60, 'b'), "x"); },
         "is 261 characters (UTF-16 units) long, and Windows allows 255 in a name; shorten its path"},
        // 161 UTF-16 units, which Windows takes, in 481 bytes, which Linux's 255 a name do not.
        {"a staged name longer than OUT's file system takes", true,
         [](MakeUpdate& t) {
             std::string folder;
             for (int i = 0; i < 80; ++i) folder += "\xE8\xA1\xA8";  // 表
             WriteBytes(t.New() / fs::u8path(folder) / fs::u8path(folder), "x");
         },
         "its staged name is 481 bytes long, and the file system OUT is on allows 255 bytes in a name (Windows allows it, "
         "counting 161 UTF-16 units): write OUT on a file system that takes it, or shorten its path"},
        // Astral characters take two UTF-16 units each: 120 of them, three "$" and 13 letters are 256.
        // Under wine the ANSI calls read no such path: natively only.
        {"a staged name of astral characters one unit too long", true,
         [](MakeUpdate& t) { WriteBytes(t.New() / AstralName(3, 13), "x"); },
         "is 256 characters (UTF-16 units) long, and Windows allows 255 in a name"},
        {"a colon in a name", true, [](MakeUpdate& t) { WriteBytes(t.New() / "sub" / "a:b", "x"); },
         "sub/a:b: the name \"a:b\" holds one of"},
        {"a device's name", true, [](MakeUpdate& t) { WriteBytes(t.New() / "CON", "x"); },
         "CON: the name \"CON\" is a device's name in Windows"},
        {"a device's name with an extension, as a folder", true,
         [](MakeUpdate& t) { WriteBytes(t.New() / "nul.txt" / "a", "x"); }, "nul.txt/a: the name \"nul.txt\" is a device's"},
        {"a dot at the end of a name", true, [](MakeUpdate& t) { WriteBytes(t.New() / "trail.", "x"); },
         "trail.: the name \"trail.\" ends in a dot or a blank"},
        {"a blank at the end of a folder's name", true, [](MakeUpdate& t) { WriteBytes(t.New() / "trail " / "a", "x"); },
         "trail /a: the launcher would skip it (ambiguous-folder-name"},
        {"a control character in a name", true, [](MakeUpdate& t) { WriteBytes(t.New() / "tab\there", "x"); },
         "tab\\x09here: the name \"tab\\x09here\" holds a control character"},
        {"the last control character in a name", true, [](MakeUpdate& t) { WriteBytes(t.New() / "unit\x1F" "sep", "x"); },
         "unit\\x1Fsep: the name \"unit\\x1Fsep\" holds a control character"},
        {"a line end in a name", true, [](MakeUpdate& t) { WriteBytes(t.New() / "two\nlines", "x"); },
         "two\\x0Alines: the name"},
        {"the last control character in a folder's name", true,
         [](MakeUpdate& t) { WriteBytes(t.New() / "unit\x1Fsep" / "a b.txt", "x"); },
         "unit\\x1Fsep/a b.txt: the name \"unit\\x1Fsep\" holds a control character"},
        {"a backslash in a name", true, [](MakeUpdate& t) { WriteBytes(t.New() / "a\\b", "x"); },
         "NEW holds a\\b, whose name holds a backslash, which no Windows name may hold; rename it"},
        {"a name that is not UTF-8", true, [](MakeUpdate& t) { WriteBytes(t.New() / "caf\xE9", "x"); },
         "caf\\xE9: its name is not UTF-8"},
        {"an install folder given as NEW", false,
         [](MakeUpdate& t) { WriteRelease(t.New() / "data"); },
         "NEW is a release's install folder (it holds data\\META-INF): give its data folder, "},
        {"an install folder given as OLD", false,
         [](MakeUpdate& t) { WriteRelease(t.Old() / "data"); },
         "OLD is a release's install folder (it holds data\\META-INF): give its data folder, "},
        {"an empty NEW", false,
         [](MakeUpdate& t) {
             RemoveTreeForcibly(t.New());
             fs::create_directories(t.New());
         },
         "NEW is empty: give the data folder of the release to ship"},
        {"a NEW without its host", false, [](MakeUpdate& t) { fs::remove(t.New() / "data.run"); },
         "NEW has no data.run, the runtime host the launcher starts"},
        {"a NEW without its descriptor", false,
         [](MakeUpdate& t) { fs::remove(t.New() / "META-INF" / "AIR" / "application.xml"); },
         "NEW has no META-INF/AIR/application.xml, the application descriptor"},
        {"a NEW whose descriptor does not load", false,
         [](MakeUpdate& t) { WriteBytes(t.New() / "META-INF" / "AIR" / "application.xml", "<application><id>"); },
         "NEW's META-INF/AIR/application.xml does not load as XML (the parser stops 16 bytes in: Start-end tags mismatch)"},
        {"an OUT inside NEW", false, [](MakeUpdate& t) { t.out_ = t.New() / "staged"; },
         "OUT lies inside NEW, so the staged files would become part of it"},
        {"an OUT inside OLD, named with another case", false,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "v.txt", "2");
             t.out_ = t.temp_.Path() / (kOnWindows ? "OLD" : "old") / "x" / ".." / "staged";
         },
         "OUT lies inside OLD"},
        {"an OUT that is NEW itself", false, [](MakeUpdate& t) { t.out_ = t.New(); }, "OUT lies inside NEW"},
        {"an OUT that is a link to an empty folder", true,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "v.txt", "2");
             fs::create_directories(t.temp_.Path() / "empty");
             fs::create_directory_symlink(t.temp_.Path() / "empty", t.Out());
         },
         "OUT is not a folder"},
        {"an OUT that is not empty", false,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "v.txt", "2");
             WriteBytes(t.Out() / "left.txt", "from before");
         },
         "OUT is not empty"},
        {"an OUT that is a release's data folder: the folders in another order", false,
         [](MakeUpdate& t) {
             WriteBytes(t.New() / "v.txt", "2");
             WriteRelease(t.Out());
         },
         "OUT is not empty: " /* then the path */},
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
        {"an OLD that is missing", false, [](MakeUpdate& t) { RemoveTreeForcibly(t.Old()); }, "OLD is not a folder"},
        {"a NEW that is a file", false,
         [](MakeUpdate& t) {
             RemoveTreeForcibly(t.New());
             WriteBytes(t.New(), "a file");
         },
         "NEW is not a folder"},
    };
    for (const CASE& c : cases) {
        if (c.nativeOnly && kOnWindows) continue;
        SCOPED_TRACE(c.name);
        fs::remove(temp_.Path() / "empty");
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
        // A refusal alone: warnings of an update that is not written would bury it.
        EXPECT_EQ(run.err.find("warning:"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(fs::exists(fs::symlink_status(Out())), outStood);
        if (fs::is_directory(Out())) EXPECT_EQ(TreeOf(Out()), outBefore);
        else EXPECT_EQ(ReadBytes(Out()), outFile);
    }
}

// A NEW whose versionNumber is not above OLD's is likely the two swapped: a
// warning, and the update is still made.
TEST_F(MakeUpdate, WarnsWhenTheVersionDoesNotRiseOrNothingChanged) {
    struct CASE {
        const char* oldVersion;
        const char* newVersion;
        bool warns;
    } const cases[] = {
        {"1.0.0", "2.0.0", false}, {"2.0.0", "1.0.0", true}, {"1.0", "1.0.0", true},
        {"1.9", "1.10", false},    {"1.10", "1.9", true},    {"", "1.0", false},
        {"1.0", "", false},        {"x.y", "1.0", false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.oldVersion) + " to " + c.newVersion);
        RemoveTreeForcibly(Old());
        RemoveTreeForcibly(New());
        RemoveTreeForcibly(Out());
        WriteRelease(Old(), c.oldVersion);
        WriteRelease(New(), c.newVersion);
        WriteBytes(New() / "v.txt", "new");

        const TOOL_RUN run = Make();

        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(run.err.find("is not above OLD's") != std::string::npos, c.warns) << run.err;
        EXPECT_TRUE(fs::exists(Out() / "v.txt"));
    }
    RemoveTreeForcibly(Out());
    RemoveTreeForcibly(New());
    fs::copy(Old(), New(), fs::copy_options::recursive);
    const TOOL_RUN same = Make();
    EXPECT_EQ(same.exitCode, 0u) << same.err;
    EXPECT_NE(same.err.find("warning: nothing changed between OLD and NEW"), std::string::npos) << same.err;
    EXPECT_EQ(ReadBytes(Out() / "config.xml"), MadeManifest({}));
}

// The staging folder's own path comes before a staged name: past 259 characters
// in all a machine without long paths skips the file. Counted in UTF-16 units.
TEST_F(MakeUpdate, WarnsOfStagedPathsTooLongForAMachineWithoutLongPaths) {
    // C:\Users\ + 20 + \AppData\Roaming\ + com.example.App + \Local Store\update\ is 81 characters.
    WriteBytes(New() / std::string(178, 'a'), "fits");
    // The slash becomes "$", so the staged name has 2 + 177 = 179 characters, and 81 + 179 = 260.
    // The name before it makes 81 + 178 = 259, exactly the limit.
    WriteBytes(New() / "b" / std::string(177, 'b'), "one over");
    // 100 units in 200 bytes: it fits.
    std::string accents;
    // Counted in bytes this would be 81 + 200 = 281 and draw a warning; in UTF-16 units it is 181.
    for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";
    WriteBytes(New() / fs::u8path(accents), "fits too");

    const TOOL_RUN run = Make();

    EXPECT_EQ(run.exitCode, 0u) << run.err;
    // The ": staged" after the name matches the beginning of the warning for that file, so the
    // test does not trip over the name appearing in some other message.
    EXPECT_EQ(run.err.find(std::string(178, 'a') + ": staged"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\xC3\xA9: staged"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("warning: b/" + std::string(177, 'b') + ": staged under a typical staging folder (C:\\Users\\"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("its path has 260 characters, above the 259 a Windows machine without long paths takes: "
                           "the launcher skips it there"),
              std::string::npos)
        << run.err;
}

// Targets and an id that a common legacy code page cannot hold (1252, 1250,
// 932, 936: the launcher on Windows before 10 version 1903 runs in one) are
// warned of, naming the pages; the update is written all the same. A name
// each page holds gives no warning.
TEST_F(MakeUpdate, WarnsOfNamesTheCommonLegacyCodePagesCannotHold) {
    struct CASE {
        const char* name;  // UTF-8
        const char* pages;  // the pages warned of; empty: none
    } const cases[] = {
        {"plain.txt", ""},
        {"caf\xC3\xA9.txt", "932"},  // café: é is in 1252, 1250 and (for pinyin) 936
        {"Ji\xC5\x99\xC3\xAD.txt", "1252, 932 and 936"},                  // Jiří: ř is in 1250 alone
        {"\xE8\xA1\xA8\xE7\xA4\xBA.txt", "1252 and 1250"},              // 表示: in 932 and 936
        {"\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89.txt", "1252 and 1250"},  // さくら: 936 has kana too
        {"\xC2\xA5.txt", "1250, 932 and 936"},  // ¥: 932 takes it to "\" one way only
        {"\xF0\x9F\x98\x80.txt", "1252, 1250, 932 and 936"},             // an emoji: in none
    };
    for (const CASE& c : cases) WriteBytes(New() / fs::u8path(c.name), "new");
    const std::string id = "jp.example.\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89\xE5\xB8\xB3";  // さくら帳
    WriteBytes(New() / "META-INF" / "AIR" / "application.xml", "<application><id>" + id + "</id></application>");

    const TOOL_RUN run = Make();

    EXPECT_EQ(run.exitCode, 0u) << run.err;
    for (const CASE& c : cases) {
        const std::string warning = std::string("warning: ") + c.name + " is outside the code pages ";
        const std::size_t at = run.err.find(warning);
        if (*c.pages == '\0') {
            EXPECT_EQ(at, std::string::npos) << c.name << ": " << run.err;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.err.substr(at + warning.size(), std::string(c.pages).size() + 1), std::string(c.pages) + ":")
            << c.name;
        EXPECT_TRUE(fs::exists(Out() / fs::u8path(c.name))) << c.name;
    }
    EXPECT_NE(run.err.find("warning: the application id " + id + " is outside the code pages 1252 and 1250: "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("the launcher skips it (outside-the-code-page)"), std::string::npos) << run.err;
}

// A copy that fails midway takes back every copy made before it, read-only ones
// included, whether OUT stood before (it stays, empty) or not (it goes).
TEST_F(MakeUpdate, ACopyThatFailsLeavesOutAsItWas) {
    for (const bool outStood : {true, false}) {
        SCOPED_TRACE(outStood ? "OUT stood, empty" : "OUT was missing");
        RemoveTreeForcibly(Out());
        if (outStood) fs::create_directories(Out());
        // Sorts before b.txt, so it has already been copied when the second file fails. That
        // leaves a copy in OUT for the tool to take back.
        WriteBytes(New() / "a.txt", "copied first");
        MakeReadOnly(New() / "a.txt", true);
        // Needs a name of its own: a temporary would be destroyed at the end of the statement,
        // before the tool runs.
        const UNCOPYABLE_FILE uncopyable(New() / "b.txt");

        const TOOL_RUN run = Make();

        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_NE(run.err.find("cannot copy "), std::string::npos) << run.err;
        EXPECT_EQ(fs::exists(Out()), outStood);
        if (outStood) {
            // An empty tree means that neither the first copy nor a manifest was left behind.
            EXPECT_EQ(TreeOf(Out()), TREE());
        }
        // Lifted again so that the next pass can write the file anew and the temporary folder can
        // be removed.
        MakeReadOnly(New() / "a.txt", false);
    }
}

// A staged name Windows takes (161 UTF-16 units) that OUT's file system does not
// (481 bytes, against Linux's 255 a name): natively refused before anything is
// written; under wine, whose Windows calls cannot tell, the copy that fails says why.
TEST_F(MakeUpdate, ANameLongerThanOutsFileSystemTakesSaysWhy) {
    std::string folder;
    for (int i = 0; i < 80; ++i) folder += "\xE8\xA1\xA8";  // 表
    WriteBytes(New() / fs::u8path(folder) / fs::u8path(folder), "x");
    WriteBytes(New() / "a.txt", "copied first");

    const TOOL_RUN run = Make();

    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find(kOnWindows ? "its staged name is 481 bytes long, and a file system that counts a name in bytes "
                                        "(Linux's, under wine) takes 255: write OUT on one that takes it, or shorten its path"
                                      : "refused: " + folder + "/" + folder +
                                            ": its staged name is 481 bytes long, and the file system OUT is on allows 255"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(Out()));
}

// A manifest the launcher would not load is never written. Names of markup
// characters are the longest in the manifest ("&" is "&amp;" there).
TEST_F(MakeUpdate, RefusesAManifestLargerThanTheLauncherLoads) {
    if (kOnWindows) GTEST_SKIP() << "1,700 files under wine take long; the rule is the same code natively";
    // With up to four digits a name has 252 characters, and "d$" in front makes 254, still within
    // the 255 allowed. So the manifest's size is what gets refused, not a staged name.
    const std::string markup(248, '&');
    for (int i = 0; i < 1700; ++i) WriteBytes(New() / "d" / (markup + std::to_string(i)), "");

    const TOOL_RUN run = Make();

    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find(" bytes, and the launcher loads none above " + std::to_string(kLargestManifest) +
                           ": ship the release in more than one update"),
              std::string::npos)
        << run.err.substr(run.err.size() - std::min<std::size_t>(run.err.size(), 600));
    // The refusal comes without even an empty OUT being left.
    EXPECT_FALSE(fs::exists(Out()));
    // 1,600 such files fit, each entry about 1,270 bytes.
    for (int i = 1600; i < 1700; ++i) fs::remove(New() / "d" / (markup + std::to_string(i)));
    const TOOL_RUN fits = Make();
    EXPECT_EQ(fits.exitCode, 0u);
    EXPECT_LE(fs::file_size(Out() / "config.xml"), kLargestManifest);
    // The manifest that fits must also be near the limit. The 100 files taken away make up about
    // 127,000 bytes, so the two runs lie closely on either side of it.
    EXPECT_GT(fs::file_size(Out() / "config.xml"), kLargestManifest - 200000u);
}

// A tree deeper than the system addresses is named as such, not taken for a link.
TEST_F(MakeUpdate, RefusesATreeDeeperThanTheSystemAddresses) {
    if (kOnWindows) GTEST_SKIP() << "wine addresses 32,767 characters; natively the limit is 4,096 bytes";
    const std::string level(200, 'd');
    {
        // Each step relative to the one before, since the whole path is too long to name.
        const SCOPED_CURRENT_FOLDER here(New());
        // 22 levels of 200 letters and a separator are 4,422 bytes, above the 4,096 that can be
        // addressed, even before the path of NEW is added.
        for (int i = 0; i < 22; ++i) {
            fs::create_directory(level);
            fs::current_path(level);
        }
        WriteBytes("deep.txt", "deep");
    }

    // Runs after the block above has ended and the former current folder is back.
    const TOOL_RUN run = Make();

    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find("which this system cannot read: its path has "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("deeper than the system addresses; make the tree shallower"), std::string::npos) << run.err;
    // A path too long to read must not be reported with the message for links, which would send
    // the user looking for something that is not there.
    EXPECT_EQ(run.err.find("link"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Out()));
    // Half of it taken away from halfway down, where the rest is short enough to name.
    const SCOPED_CURRENT_FOLDER here(New());
    for (int i = 0; i < 11; ++i) fs::current_path(level);
    // From here the remaining 11 levels are about 2,211 bytes, short enough to delete. The upper
    // 11 are left to the fixture, whose temporary folder is removed after the current folder has
    // been restored.
    fs::remove_all(level);
}

// NEW in releases, a copy of the install's data (its host and descriptor),
// once the install's data, OLD, has its version 1.0 and a welcome file.
fs::path NextReleaseOf(const INSTALLED_APP& app, const TEMP_FOLDER& releases) {
    const fs::path next = releases.Path() / "new";
    fs::copy(app.Data(), next, fs::copy_options::recursive);
    WriteBytes(app.Data() / "version.txt", "1.0");
    WriteBytes(app.Data() / "welcome.txt", "welcome");
    return next;
}

// What make-update writes is what the launcher applies: after one start the
// install's data holds NEW's files (and, with --keep-removed, OLD's files NEW lacks).
TEST(MakeUpdateRoundTrip, TheLauncherAppliesTheMadeUpdate) {
    INSTALLED_APP app;
    TEMP_FOLDER releases;
    const fs::path next = NextReleaseOf(app, releases);
    WriteBytes(next / "version.txt", "2.0");
    WriteBytes(next / "extras" / "deep" / "notes.txt", "notes");
    const TREE before = TreeOf(app.Data());

    const TOOL_RUN run = RunTool({"make-update", ToolArgument(app.Data()), ToolArgument(next),
                                  ToolArgument(app.StagingFolder()), "--keep-removed"});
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

// By default the update is whole and removes what NEW lacks: after one start
// the install's data is NEW's, the files and folders OLD alone had gone.
TEST(MakeUpdateRoundTrip, TheLauncherRemovesWhatNewLacksInOneWholeStep) {
    INSTALLED_APP app;
    TEMP_FOLDER releases;
    const fs::path next = NextReleaseOf(app, releases);
    WriteBytes(app.Data() / "plugins" / "old" / "x.dll", "old plug-in");
    WriteBytes(app.Data() / "plugins" / "kept.dll", "kept");
    WriteBytes(next / "version.txt", "2.0");
    WriteBytes(next / "plugins" / "kept.dll", "kept");
    TREE expected = TreeOf(app.Data());
    expected["version.txt"] = "2.0";
    for (const char* gone : {"welcome.txt", "plugins/old", "plugins/old/x.dll"}) expected.erase(gone);

    const TOOL_RUN run = RunTool({"make-update", ToolArgument(app.Data()), ToolArgument(next),
                                  ToolArgument(app.StagingFolder())});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    ASSERT_NE(ReadBytes(app.StagingFolder() / "config.xml").value_or("").find("<remove target=\"plugins/old/\"/>"),
              std::string::npos);
    EXPECT_EQ(app.Run(), 0u);

    EXPECT_EQ(TreeOf(app.Data(), {app.Data() / "host-log.txt", app.Data() / "host-plan.txt"}), expected);
    EXPECT_FALSE(fs::exists(app.StagingFolder()));
}

// make-update on the code page it runs on reads the releases' names in it and
// writes the manifest in UTF-8: a name the code page holds is staged and listed,
// one whose characters it lacks (a listing gives "?" for them) is refused.
// Natively only: the tool's manifest asks for UTF-8, which wine honours.
class MakeUpdateOnCodePage : public ::testing::TestWithParam<CODE_PAGE> {};

TEST_P(MakeUpdateOnCodePage, ReadsNamesInTheCodePageAndListsThemInUtf8) {
    const CODE_PAGE page = GetParam();
    if (kOnWindows && page != CODE_PAGE::UTF8) GTEST_SKIP() << "the tool runs on UTF-8 under wine";
    const std::string display = "\xE8\xA1\xA8\xE7\xA4\xBA", so = "\xE3\x82\xBD", accented = "donn\xC3\xA9" "es";
    for (const std::string& target : {display + "/" + so + ".txt", accented + ".txt"}) {
        TEMP_FOLDER temp;
        WriteRelease(temp.Path() / "old");
        WriteRelease(temp.Path() / "new");
        WriteBytes(temp.Path() / "new" / fs::u8path(target), "new");
        INSTALLED_APP app;  // only to put the code page in place
        const ON_CODE_PAGE on(page, app);
        const TOOL_RUN run = RunTool({"make-update", ToolArgument(temp.Path() / "old"), ToolArgument(temp.Path() / "new"),
                                      ToolArgument(temp.Path() / "out")});
        const bool holds = page == CODE_PAGE::UTF8 || (page == CODE_PAGE::JAPANESE) == (target[0] != 'd');
        SCOPED_TRACE(std::string(NameOf(page)) + " " + target);
        EXPECT_EQ(run.exitCode, holds ? 0u : 1u) << run.err;
        if (!holds) {
            EXPECT_FALSE(fs::exists(temp.Path() / "out" / "config.xml"));
            continue;
        }
        std::string staged = target;
        std::replace(staged.begin(), staged.end(), '/', '$');
        EXPECT_EQ(TreeOf(temp.Path() / "out"), (TREE{{staged, "new"}, {"config.xml", MadeManifest({target})}}));
    }
}

INSTANTIATE_TEST_SUITE_P(LegacyCodePage, MakeUpdateOnCodePage, ::testing::ValuesIn(kCodePages), CodePageTestName);

}  // namespace
