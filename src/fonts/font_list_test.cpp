// The exact sequence of font and broadcast calls. The folder scan is real, on
// temporary folders; the font and broadcast calls are stand-ins that record
// each call with its arguments (support/font_call_recorder.h). The tests are
// built twice, once for each font scope (src/fonts/font_scope.h): the same
// calls in the same order, only the flags of the font calls differ.
#include "fonts/font_list.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "support/font_call_recorder.h"
#include "support/test_support.h"

namespace {

using CALLS = std::vector<std::string>;

// To every top-level window, waiting for none.
const std::string kNotice = "SendNotifyMessageA(0xffff, 0x1d, 0x0, 0x0)";
// The flags of this program's font scope: FR_PRIVATE (0x10), or 0 for the session.
const std::string kScopeFlags = LAUNCHER_TEST_FONT_SCOPE_FLAGS;

// A fonts folder in a fresh temporary folder (made on demand), with the calls
// expected for its files spelled out in the recorder's form.
class FONT_FOLDER {
public:
    FONT_FOLDER() : path_(temp_.Path() / "fonts"), folder_(LauncherPath(path_)) { font_calls::Clear(); }

    // What the list is given: the folder in launcher form, no trailing backslash.
    const ANSI_TEXT& Folder() const { return folder_; }
    const fs::path& Path() const { return path_; }
    void Make() const { fs::create_directories(path_); }
    // A name ending in "/" makes a sub-folder.
    void MakeEntry(const std::string& name) const {
        if (name.back() == '/') fs::create_directories(path_ / name.substr(0, name.size() - 1));
        else WriteBytes(path_ / name, "never read by the list");
    }
    // What the system reports for the file; 1 unless set.
    void SetCount(const std::string& name, int count) {
        counts_[name] = count;
        font_calls::SetCount(PathOf(name), count);
    }

    std::string Add(const std::string& name) const {
        const auto set = counts_.find(name);
        return "AddFontResourceExA(\"" + PathOf(name) + "\", " + kScopeFlags + ", null) = " +
               std::to_string(set == counts_.end() ? 1 : set->second);
    }
    std::string Remove(const std::string& name) const {
        return "RemoveFontResourceExA(\"" + PathOf(name) + "\", " + kScopeFlags + ", null)";
    }
    // Short forms "add <name>", "remove <name>" and "notice", spelled out.
    CALLS Expand(const CALLS& shortForms) const {
        CALLS calls;
        for (const std::string& call : shortForms) {
            if (call == "notice") calls.push_back(kNotice);
            else if (call.rfind("add ", 0) == 0) calls.push_back(Add(call.substr(4)));
            else if (call.rfind("remove ", 0) == 0) calls.push_back(Remove(call.substr(7)));
            else throw std::invalid_argument("unknown call " + call);
        }
        return calls;
    }

    // The calls made since the last look.
    CALLS NewCalls() {
        const CALLS all = font_calls::Recorded();
        CALLS fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

private:
    std::string PathOf(const std::string& name) const { return folder_ + "\\" + name.c_str(); }

    TEMP_FOLDER temp_;
    fs::path path_;
    ANSI_TEXT folder_;
    std::map<std::string, int> counts_;
    std::size_t seen_ = 0;
};

// One layout each: what Load hands over and announces, then what Release withdraws.
TEST(FontList, CallsForEachFolderLayout) {
    struct CASE {
        const char* name;
        bool folder;                        // false: no fonts folder at all
        std::vector<std::string> entries;   // made in the folder; a trailing "/" makes a sub-folder
        std::map<std::string, int> counts;  // what the system reports per file; 1 otherwise
        CALLS load;
        CALLS release;
    } const cases[] = {
        {"no fonts folder", false, {}, {}, {}, {}},
        {"empty folder", true, {}, {}, {}, {}},
        {"no name matches", true, {"a.otf", "b.ttf.bak", "ttf", "c.ttfx", "readme.txt", "sub/d.ttf"}, {}, {}, {}},
        {"sub-folder named like a font", true, {"x.ttf/"}, {}, {"notice"}, {"notice"}},
        {"fonts inside a sub-folder are not looked for", true, {"x.ttf/inner.ttf"}, {}, {"notice"}, {"notice"}},
        {"sub-folder skipped, file beside it taken", true, {"a.ttf/", "b.ttf"}, {}, {"add b.ttf", "notice"},
         {"remove b.ttf", "notice"}},
        {"rejected file", true, {"bad.ttf"}, {{"bad.ttf", 0}}, {"add bad.ttf", "notice"}, {"notice"}},
        {"file with three fonts", true, {"three.ttf"}, {{"three.ttf", 3}}, {"add three.ttf", "notice"},
         {"remove three.ttf", "remove three.ttf", "remove three.ttf", "notice"}},
        {"a, b, c", true, {"c.ttf", "a.ttf", "b.ttf"}, {}, {"add a.ttf", "add b.ttf", "add c.ttf", "notice"},
         {"remove a.ttf", "remove b.ttf", "remove c.ttf", "notice"}},
        {"each file withdrawn as often as counted, in chain order", true, {"a.ttf", "b.ttf", "c.ttf"},
         {{"a.ttf", 2}, {"b.ttf", 0}, {"c.ttf", 3}}, {"add a.ttf", "add b.ttf", "add c.ttf", "notice"},
         {"remove a.ttf", "remove a.ttf", "remove c.ttf", "remove c.ttf", "remove c.ttf", "notice"}},
        {"names differing only in case", true, {"font.ttf", "Font.ttf"}, {},
         {"add Font.ttf", "add font.ttf", "notice"}, {"remove Font.ttf", "remove font.ttf", "notice"}},
        {"the listing decides what matches", true, {"UPPER.TTF", ".ttf", "x.ttf.old"}, {},
         {"add .ttf", "add UPPER.TTF", "notice"}, {"remove .ttf", "remove UPPER.TTF", "notice"}},
        // As a legacy code page lists some real names: never registered, since
        // the path would name another file.
        {"names no Windows file can have", true, {"a:b.ttf", "q?.ttf", "<x>.ttf", "ok.ttf"}, {},
         {"add ok.ttf", "notice"}, {"remove ok.ttf", "notice"}},
    };
    for (const CASE& c : cases) {
        FONT_FOLDER folder;
        if (c.folder) folder.Make();
        for (const std::string& entry : c.entries) folder.MakeEntry(entry);
        for (const auto& [name, count] : c.counts) folder.SetCount(name, count);

        FONT_LIST fonts;
        fonts.Load(folder.Folder());
        EXPECT_EQ(folder.NewCalls(), folder.Expand(c.load)) << c.name << ": Load";
        fonts.Release();
        EXPECT_EQ(folder.NewCalls(), folder.Expand(c.release)) << c.name << ": Release";
        EXPECT_EQ(fonts.Chain(), nullptr) << c.name << ": the chain outlived Release";
    }
}

TEST(FontList, EveryFileHandedOverKeepsAnEntryWithItsCount) {
    FONT_FOLDER folder;
    for (const char* name : {"a.ttf", "bad.ttf", "c.ttf"}) folder.MakeEntry(name);
    folder.MakeEntry("dir.ttf/");
    folder.SetCount("bad.ttf", 0);
    folder.SetCount("c.ttf", 3);
    FONT_LIST fonts;
    fonts.Load(folder.Folder());
    ASSERT_NE(fonts.Chain(), nullptr);
    std::vector<std::pair<std::string, int>> entries;
    for (const FONT_NODE* node = fonts.Chain()->first; node != nullptr; node = node->next)
        entries.emplace_back(node->entry->path, node->entry->count);
    const std::vector<std::pair<std::string, int>> expected = {
        {folder.Folder() + "\\a.ttf", 1}, {folder.Folder() + "\\bad.ttf", 0}, {folder.Folder() + "\\c.ttf", 3}};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(fonts.Chain()->count, 3);
}

TEST(FontList, SecondLoadHandsOverOnlyNewFilesAndAnnouncesAgain) {
    FONT_FOLDER folder;
    folder.MakeEntry("b.ttf");
    folder.MakeEntry("bad.ttf");
    folder.SetCount("bad.ttf", 0);
    FONT_LIST fonts;
    fonts.Load(folder.Folder());
    EXPECT_EQ(folder.NewCalls(), folder.Expand({"add b.ttf", "add bad.ttf", "notice"}));
    fonts.Load(folder.Folder());
    EXPECT_EQ(folder.NewCalls(), folder.Expand({"notice"}));  // the rejected file is not tried again either
    folder.MakeEntry("a.ttf");
    fonts.Load(folder.Folder());
    EXPECT_EQ(folder.NewCalls(), folder.Expand({"add a.ttf", "notice"}));
    fonts.Release();
    // Chain order is the order of handing over, not the listing's.
    EXPECT_EQ(folder.NewCalls(), folder.Expand({"remove b.ttf", "remove a.ttf", "notice"}));
}

TEST(FontList, LoadsOfTwoFoldersShareOneChain) {
    FONT_FOLDER first, second;
    first.MakeEntry("a.ttf");
    second.MakeEntry("a.ttf");
    FONT_LIST fonts;
    fonts.Load(first.Folder());
    fonts.Load(second.Folder());
    EXPECT_EQ(first.NewCalls(), (CALLS{first.Add("a.ttf"), kNotice, second.Add("a.ttf"), kNotice}));
    fonts.Release();
    EXPECT_EQ(first.NewCalls(), (CALLS{first.Remove("a.ttf"), second.Remove("a.ttf"), kNotice}));
}

TEST(FontList, ReleaseWithoutLoadDoesNothing) {
    FONT_FOLDER folder;
    {
        FONT_LIST fonts;
        fonts.Release();
        EXPECT_EQ(folder.NewCalls(), CALLS{});
    }
    EXPECT_EQ(folder.NewCalls(), CALLS{}) << "destruction of a list never loaded";
}

TEST(FontList, SecondReleaseAndDestructionAfterReleaseDoNothing) {
    FONT_FOLDER folder;
    folder.MakeEntry("a.ttf");
    {
        FONT_LIST fonts;
        fonts.Load(folder.Folder());
        fonts.Release();
        EXPECT_EQ(folder.NewCalls(), folder.Expand({"add a.ttf", "notice", "remove a.ttf", "notice"}));
        fonts.Release();
        EXPECT_EQ(folder.NewCalls(), CALLS{});
    }
    EXPECT_EQ(folder.NewCalls(), CALLS{});
}

TEST(FontList, DestructionWithdrawsWhatReleaseWould) {
    struct CASE {
        const char* name;
        bool folder;
        CALLS onDestruction;
    } const cases[] = {
        {"fonts loaded", true, {"remove a.ttf", "remove a.ttf", "notice"}},
        {"nothing found", false, {}},
    };
    for (const CASE& c : cases) {
        FONT_FOLDER folder;
        if (c.folder) folder.MakeEntry("a.ttf");
        folder.SetCount("a.ttf", 2);
        try {
            FONT_LIST fonts;
            fonts.Load(folder.Folder());
            folder.NewCalls();
            throw std::runtime_error("leaves the scope early");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(folder.NewCalls(), folder.Expand(c.onDestruction)) << c.name;
    }
}

TEST(FontList, HandsOverReadOnlyFilesLikeOthers) {
    FONT_FOLDER folder;
    folder.MakeEntry("a.ttf");
    MakeReadOnly(folder.Path() / "a.ttf", true);
    FONT_LIST fonts;
    fonts.Load(folder.Folder());
    EXPECT_EQ(folder.NewCalls(), folder.Expand({"add a.ttf", "notice"}));
}

}  // namespace
