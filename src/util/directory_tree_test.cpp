#include "util/directory_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "support/allocation_failure.h"
#include "support/test_support.h"
#include "util/links.h"
#include "util/read_only.h"

namespace {

// Writes each file (its bytes are its own name) and each folder (ending in "/").
void Make(const fs::path& root, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        if (entry.back() == '/') fs::create_directories(root / entry);
        else WriteBytes(root / entry, entry);
    }
}

TEST(MakeDirectoryTree, MakesMissingFoldersAndOnlyThose) {
    struct CASE {
        const char* name;
        std::vector<std::string> before;
        const char* path;  // below the temporary folder
        bool made;
        std::vector<std::string> folders;  // every folder below the temporary folder afterwards
    } const cases[] = {
        {"existing folder", {"a/"}, "a", true, {"a"}},
        {"existing folder, final backslash", {"a/"}, "a\\", true, {"a"}},
        {"existing file", {"f"}, "f", false, {}},
        {"existing file, final backslash", {"f"}, "f\\", false, {}},
        {"missing parents", {}, "a\\b\\c", true, {"a", "a/b", "a/b/c"}},
        {"missing parents, final backslash", {}, "a\\b\\", true, {"a", "a/b"}},
        {"only the last missing, final backslash", {"a/"}, "a\\b\\", true, {"a", "a/b"}},
        {"a file in the way", {"f"}, "f\\b", false, {}},
        {"a file in the way further up", {"f"}, "f\\b\\c\\", false, {}},
        {"doubled backslash", {}, "a\\\\b", true, {"a", "a/b"}},
        // "/" is no separator to climb by, though the system takes it as one.
        {"slashes, all missing", {}, "a/b/c", false, {}},
        {"slashes, only the last missing", {"a/"}, "a/b", true, {"a", "a/b"}},
        {"a slash below a missing folder", {}, "a\\b/c", false, {"a"}},  // what was made stays
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        Make(temp.Path(), c.before);
        EXPECT_EQ(MakeDirectoryTree(LauncherPath(temp.Path()) + "\\" + c.path), c.made) << c.name;
        TREE expected;
        for (const std::string& entry : c.before)
            if (entry.back() != '/') expected[entry] = entry;
        for (const std::string& folder : c.folders) expected[folder] = "<folder>";
        EXPECT_EQ(TreeOf(temp.Path()), expected) << c.name;
    }
}

TEST(MakeDirectoryTree, NothingToClimbToIsFailure) {
    const std::string drive = MissingDrive();
    for (const std::string& path : {drive + "\\a\\b", drive + "\\a\\", drive + "\\", drive, std::string()})
        EXPECT_FALSE(MakeDirectoryTree(path)) << '"' << path << '"';
}

// The folder every removal case starts from, with neighbours that must survive.
const std::vector<std::string> kTree = {
    "keep.txt", "d2/z", "d/a.txt", "d/.x", "d/..x", "d/.x.y/inner", "d/sub/b.txt", "d/sub/deeper/c.txt", "d/empty/",
};

TEST(RemoveDirectoryTree, RemovesTheFolderAndAllBelowIt) {
    struct CASE {
        const char* name;
        const char* path;
        std::vector<std::string> readOnly;
        std::vector<std::string> remains;  // what stays of d; its folders follow
        bool nothingRemoved = false;
        const char* names = nullptr;  // the folder path names, where it is not path itself
    } const cases[] = {
        {"folder", "d", {}, {}},
        {"folder, final backslash", "d\\", {}, {}},
        {"subfolder", "d\\sub", {}, {}},
        {"a subfolder named through . and ..", "d\\.\\sub\\deeper\\..", {}, {}, false, "d/sub"},
        {"missing path", "missing", {}, {}, true},
        {"missing path, final backslash", "missing\\", {}, {}, true},
        {"a file", "keep.txt", {}, {}, true},
        {"a file, final backslash", "keep.txt\\", {}, {}, true},
        // Files copied from read-only media keep the attribute; they go all the same.
        {"a read-only file", "d", {"d/sub/deeper/c.txt"}, {}},
        {"read-only files in two branches", "d", {"d/a.txt", "d/sub/b.txt"}, {}},
        {"a read-only folder", "d", {"d/sub"}, {}},
        {"the named folder read-only", "d", {"d", "d/a.txt"}, {}},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        Make(temp.Path(), kTree);
        for (const std::string& file : c.readOnly) MakeReadOnly(temp.Path() / file, true);
        TREE expected = TreeOf(temp.Path());
        if (!c.nothingRemoved) {
            const TREE before = expected;
            const std::string removed = c.names ? std::string(c.names) : ANSI_TEXT(c.path).ReplaceAll("\\", "/");
            const std::string root = removed.back() == '/' ? removed.substr(0, removed.size() - 1) : removed;
            for (const auto& [path, bytes] : before) {
                if (path != root && path.rfind(root + "/", 0) != 0) continue;
                bool stays = false;
                for (const std::string& kept : c.remains)
                    stays = stays || kept == path || kept.rfind(path + "/", 0) == 0;
                if (!stays) expected.erase(path);
            }
        }
        RemoveDirectoryTree(LauncherPath(temp.Path()) + "\\" + c.path);
        EXPECT_EQ(TreeOf(temp.Path()), expected) << c.name;
    }
}

// An AppData value may use "/" throughout, as a POSIX path does natively: the
// system reads it as "\", and so does the verbatim form the removal works on.
TEST(RemoveDirectoryTree, AFolderNamedWithSlashesGoes) {
    TEMP_FOLDER temp;
    Make(temp.Path(), {"d/a.txt", "d/sub/b.txt"});
    WriteBytes(temp.Path() / "beside", "beside");
    RemoveDirectoryTree(ANSI_TEXT(LauncherPath(temp.Path() / "d")).ReplaceAll("\\", "/"));
    EXPECT_EQ(TreeOf(temp.Path()), (TREE{{"beside", "beside"}}));
}

// Names kept at the top of the removed folder stay whole, case aside, as
// Windows takes such names for one; the same names further down go.
TEST(RemoveDirectoryTree, KeepsTheTopLevelNamesItIsGiven) {
    struct CASE {
        const char* name;
        std::vector<ANSI_TEXT> keep;
        std::vector<std::string> remains;  // of d; d itself stays when any does
    } const cases[] = {
        {"nothing kept", {}, {}},
        {"a file", {"a.txt"}, {"d/a.txt"}},
        {"a file named in another case", {"A.TXT"}, {"d/a.txt"}},
        {"a folder, whole", {"sub"}, {"d/sub", "d/sub/b.txt", "d/sub/deeper", "d/sub/deeper/c.txt"}},
        {"two names", {"a.txt", ".x"}, {"d/a.txt", "d/.x"}},
        {"a name that stands only further down", {"b.txt"}, {}},
        {"a name that stands nowhere", {"missing"}, {}},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        Make(temp.Path(), kTree);
        TREE expected = TreeOf(temp.Path());
        for (auto it = expected.begin(); it != expected.end();) {
            const bool inD = it->first == "d" || it->first.rfind("d/", 0) == 0;
            const bool stays = std::find(c.remains.begin(), c.remains.end(), it->first) != c.remains.end() ||
                               (it->first == "d" && !c.remains.empty());
            it = inD && !stays ? expected.erase(it) : std::next(it);
        }
        RemoveDirectoryTree(LauncherPath(temp.Path() / "d"), c.keep);
        EXPECT_EQ(TreeOf(temp.Path()), expected) << c.name;
    }
}

// The keep list is compared as Windows compares names, in UTF-16 with each unit
// upper-cased, both ways round: non-ASCII letters too, and no more than that
// ("ß" is not "SS").
TEST(RemoveDirectoryTree, ComparesKeptNamesAsWindowsDoes) {
    // The letters in the ANSI code page of this program's calls.
    const bool utf8 = GetACP() == CP_UTF8;
    const std::string eAcute = utf8 ? "\xC3\xA9" : "\xE9", capitalEAcute = utf8 ? "\xC3\x89" : "\xC9";
    const std::string sharpS = utf8 ? "\xC3\x9F" : "\xDF";
    const bool latin = utf8 || GetACP() == 1252;
    struct CASE {
        std::string file;  // made in d, beside "other.txt"
        std::string kept;
        bool stays;
        bool latin;  // needs the letters above
    } const cases[] = {
        {"README.TXT", "Readme.txt", true, false},
        {"Readme.txt", "README.TXT", true, false},
        {"Readme.txt", "Readme.tx", false, false},
        {capitalEAcute + ".txt", eAcute + ".TXT", true, true},
        {eAcute + ".txt", capitalEAcute + ".TXT", true, true},
        {sharpS + ".txt", "SS.TXT", false, true},
    };
    for (const CASE& c : cases) {
        if (c.latin && !latin) continue;
        TEMP_FOLDER temp;
        fs::create_directories(temp.Path() / "d");
        const ANSI_TEXT d = LauncherPath(temp.Path() / "d");
        for (const std::string& name : {c.file, std::string("other.txt")}) {
            const HANDLE file = CreateFileA((d + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
            CloseHandle(file);
        }
        RemoveDirectoryTree(d, {c.kept});
        EXPECT_EQ(GetFileAttributesA((d + "\\" + c.file).c_str()) != INVALID_FILE_ATTRIBUTES, c.stays)
            << c.file << " against " << c.kept;
        EXPECT_EQ(GetFileAttributesA((d + "\\other.txt").c_str()), INVALID_FILE_ATTRIBUTES) << c.file;
    }
}

// A file's attributes belong to the file: the read-only attribute of one with
// other names, or whose names cannot be counted, is never cleared; a folder's is.
TEST(ReadOnly, IsClearedOnlyWhereTheFileHasOneName) {
    struct CASE {
        const char* name;
        bool otherName;  // a hard link beside it
        bool folder;
        bool cleared;
    } const cases[] = {
        {"a file of one name", false, false, true},
        {"a file with another name", true, false, false},
        {"a folder", false, true, true},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        const fs::path path = temp.Path() / "x";
        if (c.folder) fs::create_directories(path);
        else WriteBytes(path, "x");
        if (c.otherName) fs::create_hard_link(path, temp.Path() / "other");
        MakeReadOnly(path, true);
        const ANSI_TEXT launcherPath = LauncherPath(path);
        EXPECT_EQ(HasOtherNames(launcherPath), c.otherName) << c.name;
        EXPECT_EQ(ClearReadOnly(launcherPath), c.cleared) << c.name;
        const bool readOnly = (GetFileAttributesA(launcherPath.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
        EXPECT_EQ(readOnly, !c.cleared) << c.name;
        MakeReadOnly(path, false);
    }
    // A name whose names cannot be counted counts as one with other names.
    TEMP_FOLDER temp;
    EXPECT_TRUE(HasOtherNames(LauncherPath(temp.Path() / "missing")));
    // The attribute is the file's, under each of its names, as on Windows.
    WriteBytes(temp.Path() / "one", "x");
    fs::create_hard_link(temp.Path() / "one", temp.Path() / "two");
    const ANSI_TEXT one = LauncherPath(temp.Path() / "one"), two = LauncherPath(temp.Path() / "two");
    ASSERT_NE(SetFileAttributesA(two.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    EXPECT_NE(GetFileAttributesA(one.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    ASSERT_NE(SetFileAttributesA(one.c_str(), FILE_ATTRIBUTE_NORMAL), 0);
    EXPECT_EQ(GetFileAttributesA(two.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// Deeper than any stack would hold by recursion, and deeper than the system can
// name: what can be made is made, the rest fails, and nothing crashes.
TEST(DirectoryTree, AnyDepthIsWalkedWithoutRecursion) {
    TEMP_FOLDER temp;
    ANSI_TEXT deep = LauncherPath(temp.Path());
    for (int i = 0; i < 16000; ++i) deep += "\\a";
    EXPECT_FALSE(MakeDirectoryTree(deep));
    EXPECT_TRUE(fs::is_directory(temp.Path() / "a" / "a" / "a"));
    RemoveDirectoryTree(LauncherPath(temp.Path() / "a"));
    // Wine's ANSI calls name nothing longer than 259 bytes, so there the folders
    // beyond stay, as anything that cannot be deleted does.
    if (!kOnWindows) {
        EXPECT_TRUE(TreeOf(temp.Path()).empty());
    }
}

// Memory that runs out midway ends the removal with the standard exception,
// with the listings it had open closed: natively the sanitizer build's leak
// check finds one left open, and under wine nothing shows it. A later removal
// takes the rest.
TEST(RemoveDirectoryTree, LackOfMemoryMidwayClosesItsListings) {
    TEMP_FOLDER temp;
    const std::string name(30, 'n');  // five levels stay within wine's 259 bytes
    Make(temp.Path(), {"beside", "d/" + name + "/" + name + "/" + name + "/" + name + "/" + name + "/f"});
    const ANSI_TEXT d = LauncherPath(temp.Path() / "d");
    {
        // The path text outgrows this some levels down, with their listings open.
        FAIL_LARGE_ALLOCATIONS failing(160);
        EXPECT_THROW(RemoveDirectoryTree(d), std::bad_alloc);
    }
    EXPECT_TRUE(fs::exists(temp.Path() / "d" / name));
    RemoveDirectoryTree(d);
    EXPECT_EQ(TreeOf(temp.Path()), (TREE{{"beside", "beside"}}));
}

TEST(RemoveDirectoryTree, OnlyDotAndDotDotAreSkipped) {
    TEMP_FOLDER temp;
    std::vector<std::string> names = {"d/.x", "d/..x", "d/...x", "d/.x.y/inner", "d/..y/inner"};
    // Names of dots and blanks alone, which the ordinary form of a path trims
    // ("d\..." is "d\"): the removal reaches them by the verbatim form, so they
    // go too, and nothing climbs out through them (made natively; the test's
    // own calls under wine would trim them as well).
    if (!kOnWindows) names.insert(names.end(), {"d/...", "d/..../inner", "d/. /inner"});
    Make(temp.Path(), names);
    WriteBytes(temp.Path() / "beside", "beside");
    RemoveDirectoryTree(LauncherPath(temp.Path() / "d"));
    EXPECT_EQ(TreeOf(temp.Path()), (TREE{{"beside", "beside"}}));
}

// Natively only: wine neither makes Windows links nor removes a POSIX link as a
// link, and Windows names cannot hold a backslash.
class RemoveDirectoryTreeNatively : public ::testing::Test {
protected:
    void SetUp() override {
        if (kOnWindows) GTEST_SKIP() << "links and such names are checked on the native build";
        Make(outside_.Path(), {"folder/keep", "folder/sub/keep", "file"});
        Make(temp_.Path(), {"d/a.txt", "d/sub/b.txt", "beside"});
        outsideBefore_ = TreeOf(outside_.Path());
    }
    void ExpectOutsideUntouched() const { EXPECT_EQ(TreeOf(outside_.Path()), outsideBefore_); }
    ANSI_TEXT Here(const char* relative) const { return LauncherPath(temp_.Path()) + "\\" + relative; }
    TEMP_FOLDER temp_, outside_;
    TREE outsideBefore_;
};

TEST_F(RemoveDirectoryTreeNatively, LinksInsideAreRemovedNotFollowed) {
    fs::create_directory_symlink(outside_.Path() / "folder", temp_.Path() / "d" / "folder-link");
    fs::create_directory_symlink(outside_.Path() / "folder", temp_.Path() / "d" / "sub" / "folder-link");
    fs::create_symlink(outside_.Path() / "file", temp_.Path() / "d" / "file-link");
    fs::create_symlink(outside_.Path() / "gone", temp_.Path() / "d" / "dangling");
    RemoveDirectoryTree(Here("d"));
    EXPECT_EQ(TreeOf(temp_.Path()), (TREE{{"beside", "beside"}}));
    ExpectOutsideUntouched();
}

TEST_F(RemoveDirectoryTreeNatively, ANamedLinkIsRemovedAsALink) {
    for (const char* path : {"link", "link\\"}) {
        fs::create_directory_symlink(outside_.Path() / "folder", temp_.Path() / "link");
        RemoveDirectoryTree(Here(path));
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp_.Path() / "link"))) << path;
        ExpectOutsideUntouched();
    }
}

TEST_F(RemoveDirectoryTreeNatively, ALinkToAFileIsLeftAloneWhenNamed) {
    fs::create_symlink(outside_.Path() / "file", temp_.Path() / "file-link");
    RemoveDirectoryTree(Here("file-link"));
    EXPECT_TRUE(fs::is_symlink(temp_.Path() / "file-link"));
    ExpectOutsideUntouched();
}

TEST_F(RemoveDirectoryTreeNatively, NamesHoldingABackslashAreNeverResolved) {
    // Natively such names are possible; read as launcher paths they would climb
    // out of d, to "beside" and to the folder "x" beside it.
    WriteBytes(temp_.Path() / "d" / "..\\beside", "trap");
    WriteBytes(temp_.Path() / "d" / "..\\x" / "inner", "trap");
    WriteBytes(temp_.Path() / "x" / "inner", "inner");
    const TREE before = TreeOf(temp_.Path());
    RemoveDirectoryTree(Here("d"));
    TREE expected = before;
    expected.erase("d/a.txt");
    expected.erase("d/sub");
    expected.erase("d/sub/b.txt");
    EXPECT_EQ(TreeOf(temp_.Path()), expected);
    ExpectOutsideUntouched();
}

}  // namespace
