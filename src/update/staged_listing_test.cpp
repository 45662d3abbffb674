#include "update/staged_listing.h"

#include <map>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "names/windows_names.h"
#include "update/target_path.h"

namespace {

// A staging folder of real entries, listed once.
struct STAGING_FOLDER {
    TEMP_FOLDER temp;
    fs::path folder = temp.Path() / "update";
    TEMP_FOLDER outside;

    ANSI_TEXT Prefix() const { return LauncherPath(folder) + "\\"; }
    ANSI_TEXT Path(const char* name) const { return Prefix() + name; }
};

// Every kind of entry answers as the look-up does, attributes and error alike,
// whether the listing saw it or not: one listing answers them all in turn.
TEST(StagedListing, AnswersAsTheLookUpDoes) {
    struct CASE {
        const char* name;
        const char* kind;  // "file", "read-only", "folder", "in-folder" (a file below a staged folder),
                           // "missing", "file-link", "folder-link", "made-after" (after the listing)
        bool nativeOnly = false;  // wine makes no links
    } const cases[] = {
        {"a.bin", "file"},
        {"c$g0$f0$00001.bin", "file"},
        {"ro.bin", "read-only"},
        {"sub", "folder"},
        {"sub\\inner.bin", "in-folder"},
        {"missing.bin", "missing"},
        {"later.bin", "made-after"},
        {"link.bin", "file-link", true},
        {"linked", "folder-link", true},
    };
    STAGING_FOLDER staging;
    fs::create_directories(staging.folder);
    for (const CASE& c : cases) {
        if (kOnWindows && c.nativeOnly) continue;
        const fs::path path = staging.folder / std::string(c.name);
        const std::string kind = c.kind;
        if (kind == "file" || kind == "read-only") WriteBytes(path, "staged");
        if (kind == "read-only") MakeReadOnly(path, true);
        if (kind == "folder") fs::create_directory(path);
        if (kind == "in-folder") WriteBytes(staging.folder / "sub" / "inner.bin", "staged");
        if (kind == "file-link") {
            WriteBytes(staging.outside.Path() / "target.bin", "outside");
            fs::create_symlink(staging.outside.Path() / "target.bin", path);
        }
        if (kind == "folder-link") fs::create_directory_symlink(staging.outside.Path(), path);
    }
    // What the look-up answers, asked before the listing is taken (of the name
    // made after it, once it is made).
    struct ANSWER {
        DWORD attributes;
        DWORD error;
    };
    std::map<std::string, ANSWER> expected;
    const auto lookUp = [&](const char* name) {
        const DWORD attributes = AttributesOnTheWay(staging.Prefix(), name);
        expected[name] = {attributes, attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS};
    };
    for (const CASE& c : cases)
        if (!(kOnWindows && c.nativeOnly) && std::string(c.kind) != "made-after") lookUp(c.name);
    STAGED_LISTING listing(LauncherPath(staging.folder));
    WriteBytes(staging.folder / "later.bin", "staged after the listing");
    lookUp("later.bin");
    for (const CASE& c : cases) {
        if (kOnWindows && c.nativeOnly) continue;
        SCOPED_TRACE(c.name);
        const DWORD attributes = listing.AttributesOf(staging.Path(c.name), c.name);
        EXPECT_EQ(attributes, expected[c.name].attributes);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            EXPECT_EQ(GetLastError(), expected[c.name].error);
        }
    }
    EXPECT_NE(expected["a.bin"].attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(expected["later.bin"].attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(expected["ro.bin"].attributes & FILE_ATTRIBUTE_READONLY, 0u);
    if (!kOnWindows) {
        EXPECT_NE(expected["link.bin"].attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    }
    MakeReadOnly(staging.folder / "ro.bin", false);
}

// The listing answers without asking, once for each name: the step moves what
// it answered for, and a second entry of that name is looked up.
TEST(StagedListing, AnswersEachNameOnceWithoutAsking) {
    STAGING_FOLDER staging;
    WriteBytes(staging.folder / "a.bin", "staged");
    WriteBytes(staging.folder / "b.bin", "staged");
    STAGED_LISTING listing(LauncherPath(staging.folder));
    fs::remove(staging.folder / "a.bin");  // as the step's move of it would
    EXPECT_NE(listing.AttributesOf(staging.Path("a.bin"), "a.bin"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(listing.AttributesOf(staging.Path("a.bin"), "a.bin"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A look-up that finds a name the listing did not answer may have found a listed
// file by another of its names (here its case), which the step then moves: from
// there on every name is looked up.
TEST(StagedListing, AnotherFormOfAListedNameEndsItsAnswers) {
    STAGING_FOLDER staging;
    WriteBytes(staging.folder / "a.bin", "staged");
    WriteBytes(staging.folder / "b.bin", "staged");
    STAGED_LISTING listing(LauncherPath(staging.folder));
    EXPECT_NE(listing.AttributesOf(staging.Path("A.BIN"), "A.BIN"), INVALID_FILE_ATTRIBUTES);
    fs::remove(staging.folder / "a.bin");  // moved as "A.BIN"
    EXPECT_EQ(listing.AttributesOf(staging.Path("a.bin"), "a.bin"), INVALID_FILE_ATTRIBUTES);
    fs::remove(staging.folder / "b.bin");
    EXPECT_EQ(listing.AttributesOf(staging.Path("b.bin"), "b.bin"), INVALID_FILE_ATTRIBUTES);
}

// A staged file whose path passes what the ANSI calls take (259 characters, long
// paths off) is out of the system's reach, though its folder lists it: the
// look-up's answer (error 206 under wine; natively the layer has no such limit).
TEST(StagedListing, APathPastTheLimitIsLookedUp) {
    STAGING_FOLDER staging;
    const std::size_t room = kLongestShortPath - 10 - staging.Prefix().size();
    const fs::path folder = staging.folder / std::string(room, 'u');
    const std::string name(30, 'n');
    WriteBytes(folder / name, "staged");
    STAGED_LISTING listing(LauncherPath(folder));
    const ANSI_TEXT path = LauncherPath(folder) + "\\" + name.c_str();
    ASSERT_GT(path.size(), kLongestShortPath);
    const DWORD expected = AttributesOnTheWay(LauncherPath(folder) + "\\", ANSI_TEXT(name));
    const DWORD expectedError = GetLastError();
    if (kOnWindows) {
        EXPECT_EQ(expected, INVALID_FILE_ATTRIBUTES);
    }
    const DWORD attributes = listing.AttributesOf(path, ANSI_TEXT(name));
    EXPECT_EQ(attributes, expected);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        EXPECT_EQ(GetLastError(), expectedError);
    }
}

// A name Windows reads as another (a final dot) is never answered from the
// listing: its look-up reaches the other name. Natively only: no Windows file
// has such a name.
TEST(StagedListing, ANameWindowsReadsAsAnotherIsLookedUp) {
    if (kOnWindows) GTEST_SKIP() << "Windows and wine give no file a name with a final dot";
    STAGING_FOLDER staging;
    WriteBytes(staging.folder / "x.", "a name no Windows file has");
    STAGED_LISTING listing(LauncherPath(staging.folder));
    EXPECT_EQ(listing.AttributesOf(staging.Path("x."), "x."), INVALID_FILE_ATTRIBUTES);
    WriteBytes(staging.folder / "x", "what Windows reads x. as");
    EXPECT_NE(listing.AttributesOf(staging.Path("x."), "x."), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
