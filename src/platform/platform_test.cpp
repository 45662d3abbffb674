// What the seam promises for the file calls the launcher makes. The same tests
// run natively against the POSIX layer and under wine against Windows' own calls,
// so the layer is held to what Windows does.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "support/hex.h"
#include "support/test_support.h"

namespace {

ANSI_TEXT In(const TEMP_FOLDER& folder, const char* relative) { return LauncherPath(folder.Path()) + "\\" + relative; }

// A small tree every move case starts from.
void MakeMoveFixture(const fs::path& root) {
    WriteBytes(root / "file", "new");
    WriteBytes(root / "old", "old");
    WriteBytes(root / "folder" / "inside", "in");
    WriteBytes(root / "other" / "x", "x");
    fs::create_directories(root / "empty");
    WriteBytes(root / "readonly", "ro");
    MakeReadOnly(root / "readonly", true);
}

// Moves within one folder. A folder never lands on one that stands, not even an
// empty one (which POSIX rename would take), and nothing lands on a file
// without the replace flag.
TEST(PlatformMove, ReplacesFilesButNeverFolders) {
    const DWORD both = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
    struct CASE {
        const char* from;
        const char* to;
        bool moved;
        TREE changes;  // what differs from the fixture afterwards; "" marks a path that is gone
        DWORD flags = both;
        DWORD error = 0;  // the last error of a refused move, when it is checked
        // wine replaces these, where Windows refuses a read-only target and does
        // not take the replace flag for a folder
        bool nativeOnly = false;
    } const cases[] = {
        {"file", "moved", true, {{"file", ""}, {"moved", "new"}}},
        {"file", "old", true, {{"file", ""}, {"old", "new"}}},
        {"file", "old", false, {}, MOVEFILE_COPY_ALLOWED, ERROR_ALREADY_EXISTS},
        {"file", "old", false, {}, 0, ERROR_ALREADY_EXISTS},
        {"file", "folder", false, {}, both, ERROR_ACCESS_DENIED},
        {"file", "folder\\", false, {}},
        {"file", "empty", false, {}, both, ERROR_ACCESS_DENIED},
        {"file", "readonly", false, {}, both, 0, true},
        {"file", "missing\\moved", false, {}},
        {"file\\", "moved", false, {}},
        {"absent", "moved", false, {}},
        {"other", "folder", false, {}, both, ERROR_ACCESS_DENIED},  // no merge
        {"other\\", "folder\\", false, {}},
        {"other", "empty", false, {}, both, ERROR_ACCESS_DENIED},
        {"other\\", "empty\\", false, {}, both, ERROR_ACCESS_DENIED},
        {"other", "empty", false, {}, MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"other", "empty", false, {}, 0, ERROR_ALREADY_EXISTS},
        {"empty", "other", false, {}, both, ERROR_ACCESS_DENIED},
        {"other", "old", false, {}, both, 0, true},
        {"other", "renamed", true, {{"other", ""}, {"other/x", ""}, {"renamed", "<folder>"}, {"renamed/x", "x"}}},
        {"empty", "renamed", true, {{"empty", ""}, {"renamed", "<folder>"}}, 0},
    };
    for (const CASE& c : cases) {
        if (kOnWindows && c.nativeOnly) continue;
        TEMP_FOLDER temp;
        MakeMoveFixture(temp.Path());
        TREE expected = TreeOf(temp.Path());
        for (const auto& [path, bytes] : c.changes) {
            if (bytes.empty()) expected.erase(path);
            else expected[path] = bytes;
        }
        const std::string name = std::string(c.from) + " -> " + c.to + ", flags " + std::to_string(c.flags);
        SetLastError(ERROR_SUCCESS);
        const bool moved = MoveFileExA(In(temp, c.from).c_str(), In(temp, c.to).c_str(), c.flags) != 0;
        const DWORD error = GetLastError();
        EXPECT_EQ(moved, c.moved) << name;
        if (!moved && c.error != 0) {
            EXPECT_EQ(error, c.error) << name;
        }
        EXPECT_EQ(TreeOf(temp.Path()), expected) << name;
    }
}

// Moves from a folder on another file system into the temporary folder. That
// folder is found by volume id, never by trying a move: a broken check of the
// copy flag would then look like a machine with one file system.
TEST(PlatformMove, AcrossFileSystemsOnlyWithTheCopyFlag) {
    const DWORD both = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
    const std::string large(200000, 'z');  // more than one block of the copy
    struct CASE {
        const char* from;  // on the other file system
        const char* to;    // in the temporary folder
        DWORD flags;
        bool moved;      // the target holds the source's bytes and the source is gone; else nothing changed
        DWORD error = 0; // the last error of a refused move, when it is checked
    } const cases[] = {
        {"large", "moved", both, true},
        {"file", "old", both, true},
        {"file", "folder", both, false},
        {"folder", "elsewhere", both, false},
        // Without the copy flag nothing moves, and the launcher learns why.
        {"file", "moved", 0, false, ERROR_NOT_SAME_DEVICE},
        {"file", "moved", MOVEFILE_REPLACE_EXISTING, false, ERROR_NOT_SAME_DEVICE},
        {"file", "old", MOVEFILE_REPLACE_EXISTING, false, ERROR_NOT_SAME_DEVICE},
        {"large", "moved", MOVEFILE_REPLACE_EXISTING, false, ERROR_NOT_SAME_DEVICE},
        {"file", "old", MOVEFILE_COPY_ALLOWED, false, ERROR_ALREADY_EXISTS},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        const std::optional<fs::path> other = FolderOnAnotherFileSystem(temp.Path());
        if (!other) GTEST_SKIP() << "no second file system here: " << OtherVolume() << " is missing or lies on the "
                                 << "temporary folder's own";
        MakeMoveFixture(temp.Path());
        WriteBytes(*other / "large", large);
        WriteBytes(*other / "file", "there");
        WriteBytes(*other / "folder" / "x", "x");
        const std::optional<std::string> bytes = ReadBytes(*other / c.from);
        TREE here = TreeOf(temp.Path()), there = TreeOf(*other);
        // A large file's entry holds its time of writing, which a copy renews:
        // the target's bytes are compared instead.
        const std::vector<fs::path> target = {temp.Path() / c.to};
        if (c.moved) {
            here.erase(c.to);
            there.erase(c.from);
        }
        SetLastError(ERROR_SUCCESS);
        const bool moved = MoveFileExA(LauncherPath(*other / c.from).c_str(), In(temp, c.to).c_str(), c.flags) != 0;
        const DWORD error = GetLastError();
        const std::string name = std::string(c.from) + " -> " + c.to + ", flags " + std::to_string(c.flags);
        EXPECT_EQ(moved, c.moved) << name;
        if (!moved && c.error != 0) {
            EXPECT_EQ(error, c.error) << name;
        }
        // Nothing but the moved file stands beside its target: no temporary is left.
        EXPECT_EQ(TreeOf(temp.Path(), c.moved ? target : std::vector<fs::path>{}), here) << name;
        if (c.moved) {
            EXPECT_EQ(ReadBytes(temp.Path() / c.to), bytes) << name;
        }
        EXPECT_EQ(TreeOf(*other), there) << name;
        RemoveTreeForcibly(*other);
    }
}

using NAMES = std::set<std::string>;

// The names a listing yields, folders marked by a final "/".
NAMES List(const ANSI_TEXT& pattern) {
    NAMES names;
    WIN32_FIND_DATAA entry;
    const HANDLE listing = FindFirstFileA(pattern.c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name(entry.cFileName, strnlen(entry.cFileName, MAX_PATH));
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name += "/";
        EXPECT_TRUE(names.insert(name).second) << name << " listed twice";
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
    return names;
}

TEST(PlatformFind, MatchesThePatternsTheLauncherUses) {
    TEMP_FOLDER temp;
    for (const char* name : {"a.ttf", "B.TTF", "c.ttf.bak", "ttf", "dttf", "noext", ".x", "...x"})
        WriteBytes(temp.Path() / name, "");
    fs::create_directories(temp.Path() / "sub");
    fs::create_directories(temp.Path() / "fonts.ttf");
    fs::create_directories(temp.Path() / "empty");
    // Long names only: "x.ttfx" is left out, since Windows matches it through an
    // 8.3 short name wherever the volume keeps them.
    struct CASE {
        const char* pattern;
        NAMES names;
    } const cases[] = {
        {"\\*.*", {"...x", ".x", "./", "../", "B.TTF", "a.ttf", "c.ttf.bak", "dttf", "empty/", "fonts.ttf/", "noext",
                   "sub/", "ttf"}},
        {"\\*.ttf", {"B.TTF", "a.ttf", "fonts.ttf/"}},
        {"\\empty\\*.*", {"./", "../"}},
        {"\\empty\\*.ttf", {}},
        {"\\missing\\*.*", {}},
        // A folder named in another case is listed as itself.
        {"\\EMPTY\\*.*", {"./", "../"}},
        {"\\Missing\\*.*", {}},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(List(LauncherPath(temp.Path()) + c.pattern), c.names) << c.pattern;
}

TEST(PlatformFiles, AttributesDeletionAndRemoval) {
    TEMP_FOLDER temp;
    WriteBytes(temp.Path() / "file", "f");
    WriteBytes(temp.Path() / "readonly", "r");
    MakeReadOnly(temp.Path() / "readonly", true);
    WriteBytes(temp.Path() / "full" / "x", "x");
    fs::create_directories(temp.Path() / "empty");

    EXPECT_EQ(GetFileAttributesA(In(temp, "missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(In(temp, "file").c_str()) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY), 0u);
    EXPECT_EQ(GetFileAttributesA(In(temp, "file\\").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(In(temp, "readonly").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_NE(GetFileAttributesA(In(temp, "full").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(GetFileAttributesA(In(temp, "full\\").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesA((MissingDrive() + "\\").c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_FALSE(DeleteFileA(In(temp, "readonly").c_str()));
    EXPECT_FALSE(DeleteFileA(In(temp, "empty").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(In(temp, "full").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(In(temp, "file").c_str()));
    EXPECT_FALSE(CreateDirectoryA(In(temp, "file").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(In(temp, "missing\\sub").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA((MissingDrive() + "\\x").c_str(), nullptr));
    EXPECT_TRUE(DeleteFileA(In(temp, "file").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(In(temp, "empty\\").c_str()));
    EXPECT_TRUE(CreateDirectoryA(In(temp, "made\\").c_str(), nullptr));

    EXPECT_EQ(TreeOf(temp.Path()),
              (TREE{{"full", "<folder>"}, {"full/x", "x"}, {"made", "<folder>"}, {"readonly", "r"}}));

    // A read-only folder, even an empty one, stays until its attribute is cleared.
    // Wine keeps no read-only attribute on a folder and removes it: natively only.
    if (kOnWindows) return;
    ASSERT_TRUE(SetFileAttributesA(In(temp, "made").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_NE(GetFileAttributesA(In(temp, "made").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(RemoveDirectoryA(In(temp, "made").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(RemoveDirectoryA(In(temp, "made\\").c_str()));
    EXPECT_TRUE(fs::is_directory(temp.Path() / "made"));
    ASSERT_TRUE(SetFileAttributesA(In(temp, "made").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(RemoveDirectoryA(In(temp, "made").c_str()));
    EXPECT_FALSE(fs::exists(temp.Path() / "made"));
}

// Copies within one folder: bytes and the read-only attribute go along; with
// bFailIfExists nothing that stands is replaced, whatever it is.
// A folder opens only with backup semantics: without the flag Windows refuses
// it with "access denied" whatever the access asked and the rights held, as a
// file opens either way. The update step's probe for deletion opens folders too.
TEST(PlatformFiles, AFolderOpensOnlyWithBackupSemantics) {
    TEMP_FOLDER temp;
    WriteBytes(temp.Path() / "file", "f");
    fs::create_directories(temp.Path() / "folder");
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    struct CASE {
        const char* name;
        DWORD access;
        DWORD flags;
    } const cases[] = {
        {"nothing", 0, 0},
        {"its attributes", FILE_READ_ATTRIBUTES, 0},
        {"deletion", DELETE, 0},
        {"deletion, the entry itself", DELETE, FILE_FLAG_OPEN_REPARSE_POINT},
        {"adding a file", FILE_ADD_FILE, 0},
        {"reading", GENERIC_READ, 0},
    };
    for (const CASE& c : cases) {
        for (const bool backup : {false, true}) {
            // Reading a folder's data is no question the launcher asks with the flag.
            if (backup && c.access == GENERIC_READ) continue;
            const DWORD flags = c.flags | (backup ? FILE_FLAG_BACKUP_SEMANTICS : 0);
            const std::string name = std::string(c.name) + (backup ? ", with backup semantics" : "");
            SetLastError(ERROR_SUCCESS);
            HANDLE folder = CreateFileA(In(temp, "folder").c_str(), c.access, share, nullptr, OPEN_EXISTING, flags, nullptr);
            const DWORD error = GetLastError();
            if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
            if (backup) {
                EXPECT_NE(folder, INVALID_HANDLE_VALUE) << name << ": error " << error;
            } else {
                EXPECT_EQ(folder, INVALID_HANDLE_VALUE) << name;
                EXPECT_EQ(error, ERROR_ACCESS_DENIED) << name;
            }
            // A file opens for it with the flag or without (adding a file is a folder's right).
            if (c.access == FILE_ADD_FILE) continue;
            HANDLE file = CreateFileA(In(temp, "file").c_str(), c.access, share, nullptr, OPEN_EXISTING, flags, nullptr);
            EXPECT_NE(file, INVALID_HANDLE_VALUE) << "the file, " << name << ": error " << GetLastError();
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
    }
    EXPECT_EQ(TreeOf(temp.Path()), (TREE{{"file", "f"}, {"folder", "<folder>"}}));
}

// UTF-16 as WCHAR text, from UTF-8.
std::basic_string<WCHAR> WideText(const std::string& utf8) {
    std::basic_string<WCHAR> wide(utf8.size(), WCHAR{0});
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                                          static_cast<int>(wide.size()));
    wide.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
    return wide;
}

// The wide calls the launcher reaches folders through where the code page
// lacks a character of them: a variable's value in UTF-16, and a path's short
// form, which names the same folder (ASCII where the volume keeps 8.3 names, as
// wine's do; the path itself where it keeps none, as the layer's file systems).
// Each gives its length, or the room it needs with the zero; 0 and an error for
// what is not there.
TEST(PlatformWide, AVariableAndAShortPathInUtf16) {
    const std::string jiri = "Ji\xC5\x99\xC3\xAD";  // Jiří
    const std::basic_string<WCHAR> name = WideText("LAUNCHER_TEST_WIDE");
    const SCOPED_VARIABLE variable("LAUNCHER_TEST_WIDE", jiri);
    WCHAR room[16] = {};
    EXPECT_EQ(GetEnvironmentVariableW(name.c_str(), nullptr, 0), 5u);
    EXPECT_EQ(GetEnvironmentVariableW(name.c_str(), room, 4), 5u);
    EXPECT_EQ(GetEnvironmentVariableW(name.c_str(), room, 5), 4u);
    EXPECT_EQ(std::basic_string<WCHAR>(room), WideText(jiri));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetEnvironmentVariableW(WideText("LAUNCHER_TEST_UNSET").c_str(), room, 16), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

    TEMP_FOLDER temp;
    WriteBytes(temp.Path() / fs::u8path(jiri) / "inside.txt", "x");
    const std::basic_string<WCHAR> folder = WideText(LauncherPath(temp.Path() / fs::u8path(jiri)));
    const DWORD needed = GetShortPathNameW(folder.c_str(), nullptr, 0);
    ASSERT_GT(needed, 1u);
    std::basic_string<WCHAR> shortForm(needed, WCHAR{0});
    EXPECT_EQ(GetShortPathNameW(folder.c_str(), &shortForm[0], needed - 1), needed);
    ASSERT_EQ(GetShortPathNameW(folder.c_str(), &shortForm[0], needed), needed - 1);
    shortForm.resize(needed - 1);
    if (kOnWindows) {
        EXPECT_TRUE(std::all_of(shortForm.begin(), shortForm.end(), [](WCHAR unit) { return unit < 0x80; }));
    } else {
        EXPECT_EQ(shortForm, folder);
    }
    // It names the same folder: the file inside is found through it.
    std::string narrow(shortForm.size() * 3 + 1, '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, shortForm.data(), static_cast<int>(shortForm.size()), &narrow[0],
                                          static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
    EXPECT_NE(GetFileAttributesA((narrow + "\\inside.txt").c_str()), INVALID_FILE_ATTRIBUTES) << narrow;
    SetLastError(ERROR_SUCCESS);
    const std::basic_string<WCHAR> missing = folder + WideText("\\missing");
    EXPECT_EQ(GetShortPathNameW(missing.c_str(), &shortForm[0], static_cast<DWORD>(shortForm.size())), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(PlatformCopy, IntoTheDestinationUnlessItStandsAndMayNotBeReplaced) {
    struct CASE {
        const char* from;
        const char* to;
        BOOL failIfExists;
        bool copied;
        TREE changes;     // what differs from the fixture afterwards
        DWORD error = 0;  // the last error of a refused copy, when it is checked
        bool nativeOnly = false;  // wine replaces a read-only file, which Windows refuses
    } const cases[] = {
        {"file", "copy", FALSE, true, {{"copy", "new"}}},
        {"file", "copy", TRUE, true, {{"copy", "new"}}},
        {"file", "old", FALSE, true, {{"old", "new"}}},
        {"file", "old", TRUE, false, {}, ERROR_FILE_EXISTS},
        {"file", "readonly", TRUE, false, {}, ERROR_FILE_EXISTS},
        {"file", "readonly", FALSE, false, {}, ERROR_ACCESS_DENIED, true},
        {"file", "empty", TRUE, false, {}},
        {"file", "empty", FALSE, false, {}},
        {"file", "missing\\copy", FALSE, false, {}},
        {"absent", "copy", FALSE, false, {}},
        {"folder", "copy", FALSE, false, {}},
        {"readonly", "copy", FALSE, true, {{"copy", "ro"}}},
    };
    for (const CASE& c : cases) {
        if (kOnWindows && c.nativeOnly) continue;
        TEMP_FOLDER temp;
        MakeMoveFixture(temp.Path());
        TREE expected = TreeOf(temp.Path());
        for (const auto& [path, bytes] : c.changes) expected[path] = bytes;
        const std::string name = std::string(c.from) + " -> " + c.to + (c.failIfExists ? ", fail if it exists" : "");
        SetLastError(ERROR_SUCCESS);
        const bool copied = CopyFileA(In(temp, c.from).c_str(), In(temp, c.to).c_str(), c.failIfExists) != 0;
        const DWORD error = GetLastError();
        EXPECT_EQ(copied, c.copied) << name;
        if (!copied && c.error != 0) {
            EXPECT_EQ(error, c.error) << name;
        }
        EXPECT_EQ(TreeOf(temp.Path()), expected) << name;
        if (copied) {
            const bool readOnly = (GetFileAttributesA(In(temp, c.from).c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
            EXPECT_EQ((GetFileAttributesA(In(temp, c.to).c_str()) & FILE_ATTRIBUTE_READONLY) != 0, readOnly) << name;
        }
    }
}

// Links: natively only, since wine neither makes Windows links nor removes a
// POSIX link as a link.
class PlatformLinks : public ::testing::Test {
protected:
    void SetUp() override {
        if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
        WriteBytes(outside_.Path() / "folder" / "keep", "keep");
        WriteBytes(outside_.Path() / "file", "file");
        fs::create_directory_symlink(outside_.Path() / "folder", temp_.Path() / "folder-link");
        fs::create_symlink(outside_.Path() / "file", temp_.Path() / "file-link");
        fs::create_directories(temp_.Path() / "real");
    }
    ANSI_TEXT Here(const char* name) const { return In(temp_, name); }
    TEMP_FOLDER temp_, outside_;
};

TEST_F(PlatformLinks, AreReportedAsReparsePoints) {
    const DWORD folderLink = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    EXPECT_EQ(GetFileAttributesA(Here("folder-link").c_str()), folderLink);
    EXPECT_EQ(GetFileAttributesA(Here("folder-link\\").c_str()), folderLink);
    EXPECT_EQ(GetFileAttributesA(Here("file-link").c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(List(Here("*.*")), (NAMES{"./", "../", "file-link", "folder-link/", "real/"}));
}

TEST_F(PlatformLinks, AreRemovedAsLinks) {
    EXPECT_FALSE(DeleteFileA(Here("folder-link").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(Here("folder-link").c_str()));  // though its target is not empty
    EXPECT_FALSE(RemoveDirectoryA(Here("file-link").c_str()));
    EXPECT_TRUE(DeleteFileA(Here("file-link").c_str()));
    EXPECT_EQ(TreeOf(temp_.Path()), (TREE{{"real", "<folder>"}}));
    EXPECT_EQ(TreeOf(outside_.Path()), (TREE{{"file", "file"}, {"folder", "<folder>"}, {"folder/keep", "keep"}}));
}

TEST_F(PlatformLinks, AMoveNeverReplacesALinkToAFolder) {
    WriteBytes(temp_.Path() / "new", "new");
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
    EXPECT_FALSE(MoveFileExA(Here("new").c_str(), Here("folder-link").c_str(), flags));
    EXPECT_FALSE(MoveFileExA(Here("real").c_str(), Here("folder-link").c_str(), flags));
    EXPECT_TRUE(fs::is_symlink(temp_.Path() / "folder-link"));
    EXPECT_TRUE(MoveFileExA(Here("new").c_str(), Here("file-link").c_str(), flags));  // the link is replaced
    EXPECT_EQ(ReadBytes(temp_.Path() / "file-link"), "new");
    EXPECT_FALSE(fs::is_symlink(temp_.Path() / "file-link"));
    EXPECT_EQ(TreeOf(outside_.Path()), (TREE{{"file", "file"}, {"folder", "<folder>"}, {"folder/keep", "keep"}}));
}

// A copy onto a link would write into the file it points to, outside the
// destination's folder: it is refused, and the link and its target stay.
TEST_F(PlatformLinks, ACopyNeverWritesThroughALink) {
    WriteBytes(temp_.Path() / "new", "new");
    const TREE here = TreeOf(temp_.Path()), outside = TreeOf(outside_.Path());
    for (const char* link : {"file-link", "folder-link"})
        for (const BOOL failIfExists : {FALSE, TRUE}) {
            EXPECT_FALSE(CopyFileA(Here("new").c_str(), Here(link).c_str(), failIfExists)) << link << " " << failIfExists;
            EXPECT_EQ(TreeOf(temp_.Path()), here) << link;
            EXPECT_EQ(TreeOf(outside_.Path()), outside) << link;
        }
}

// What a link to a file names is read through it, as on Windows: opened for
// reading, and given to the C run-time (as the descriptor is); a link to a
// folder opens no file.
TEST_F(PlatformLinks, AFileIsReadThroughALink) {
    EXPECT_EQ(RuntimePath(Here("file-link").c_str()), (temp_.Path() / "file-link").string());
    EXPECT_EQ(RuntimePath(Here("FOLDER-LINK").c_str()), (temp_.Path() / "folder-link").string());
    const HANDLE file = CreateFileA(Here("FILE-LINK").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char bytes[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, bytes, sizeof bytes, &read, nullptr));
    CloseHandle(file);
    EXPECT_EQ(std::string(bytes, read), "file");
    EXPECT_EQ(CreateFileA(Here("folder-link").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(PlatformNames, ANameHoldingABackslashIsNotListed) {
    if (kOnWindows) GTEST_SKIP() << "Windows names cannot hold a backslash";
    TEMP_FOLDER temp;
    WriteBytes(temp.Path() / "..\\..\\escape", "e");
    WriteBytes(temp.Path() / "plain", "p");
    EXPECT_EQ(List(In(temp, "*.*")), (NAMES{"./", "../", "plain"}));
}

}  // namespace

namespace {

std::u16string Wide(UINT codePage, const char* text, DWORD flags = 0) {
    const int units = MultiByteToWideChar(codePage, flags, text, -1, nullptr, 0);
    if (units <= 0) return u"<failed>";
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(codePage, flags, text, -1, reinterpret_cast<LPWSTR>(&wide[0]), units);
    wide.pop_back();  // the terminating zero
    return wide;
}

// UTF-16 to a code page; "<failed>" when the call fails, "<default>" appended
// when the code page lacked a character (lpUsedDefaultChar).
std::string Narrow(UINT codePage, const std::u16string& wide, DWORD flags) {
    const auto* units = reinterpret_cast<LPCWCH>(wide.c_str());
    BOOL defaulted = FALSE;
    BOOL* asked = codePage == CP_UTF8 ? nullptr : &defaulted;
    const int bytes = WideCharToMultiByte(codePage, flags, units, -1, nullptr, 0, nullptr, asked);
    if (bytes <= 0) return "<failed>";
    std::string text(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(codePage, flags, units, -1, &text[0], bytes, nullptr, asked) != bytes) return "<failed>";
    text.pop_back();  // the terminating zero
    return defaulted ? text + "<default>" : text;
}

// The conversions the launcher makes of names from the manifest on a legacy
// code page, the double-byte 932 among them, and the lead bytes it walks by.
TEST(PlatformText, NamesConvertToTheCodePagesAndTellWhatTheyLack) {
    struct CASE {
        UINT codePage;
        const char16_t* wide;
        const char* narrow;
    } const cases[] = {
        {CP_UTF8, u"a\u00E9\u30BD", "a\xC3\xA9\xE3\x82\xBD"},
        {1252, u"donn\u00E9es\u20AC", "donn\xE9" "es\x80"},
        {1252, u"\u30BD", "?<default>"},                           // ソ: not in 1252
        {1252, u"\uFF3C", "?<default>"},                           // a fullwidth "\\": no best fit
        {932, u"\u30BD\u30D5\u30C8", "\x83\x5C\x83\x74\x83\x67"},  // ソフト, "\\" its second byte
        {932, u"\u8868\u793A", "\x95\x5C\x8E\xA6"},                // 表示
        {932, u"\u30DD", "\x83\x7C"},                               // ポ, "|" its second byte
        {932, u"a\\b", "a\\b"},
        {932, u"\u00E9", "?<default>"},                            // é: not in 932
        {932, u"\U0001F600", "??<default>"},                       // past the BMP: each unit of its pair
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(Narrow(c.codePage, c.wide, WC_NO_BEST_FIT_CHARS), c.narrow) << c.codePage << " " << c.narrow;
        if (std::string(c.narrow).find("<default>") == std::string::npos)
            EXPECT_EQ(Wide(c.codePage, c.narrow, MB_ERR_INVALID_CHARS), c.wide) << c.codePage << " " << c.narrow;
    }
    // A lead byte with nothing after it is no character.
    EXPECT_EQ(Wide(932, "a\x83", MB_ERR_INVALID_CHARS), u"<failed>");
    for (unsigned byte = 0; byte < 0x100; ++byte) {
        const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        EXPECT_EQ(IsDBCSLeadByteEx(932, static_cast<BYTE>(byte)) != 0, lead) << byte;
        EXPECT_FALSE(IsDBCSLeadByteEx(1252, static_cast<BYTE>(byte))) << byte;
        EXPECT_FALSE(IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(byte))) << byte;  // UTF-8 here
    }
}

// The launcher's programs run on UTF-8 as their ANSI code page (their manifest
// asks for it), and names compare as the file system compares them.
TEST(PlatformText, UTF8ConvertsAndNamesCompareWithoutRegardToCase) {
    EXPECT_EQ(GetACP(), CP_UTF8);
    EXPECT_EQ(Wide(CP_UTF8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(Wide(CP_ACP, "\xC3\x89"), u"\u00C9");
    EXPECT_EQ(Wide(CP_UTF8, "x\xFFy"), u"x\uFFFDy");
    EXPECT_EQ(Wide(CP_UTF8, "x\xFFy", MB_ERR_INVALID_CHARS), u"<failed>");
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(Wide(1252, "\x80\xE9"), u"\u20AC\u00E9");
    struct CONVERSION {
        UINT codePage;
        const char* bytes;
        DWORD flags;
        const char16_t* wide;  // nullptr: refused with ERROR_NO_UNICODE_TRANSLATION
    } const conversions[] = {
        // 1252 leaves five bytes unassigned: Windows gives each the C1 control
        // of its value, never a zero that would cut a name short.
        {1252, "\x81\x8D\x8F\x90\x9D", 0, u"\u0081\u008D\u008F\u0090\u009D"},
        {1252, "a\x81z", 0, u"a\u0081z"},
        {1252, "\x80\x8C\x8E\x9C\x9E\x9F\xA0\xFF", 0, u"\u20AC\u0152\u017D\u0153\u017E\u0178\u00A0\u00FF"},
        // UTF-8 as Windows reads it since Vista: an overlong form, a surrogate
        // and anything past U+10FFFF are no characters, on both sides of each bound.
        {CP_UTF8, "\xC2\x80", MB_ERR_INVALID_CHARS, u"\u0080"},
        {CP_UTF8, "\xDF\xBF", MB_ERR_INVALID_CHARS, u"\u07FF"},
        {CP_UTF8, "\xE0\xA0\x80", MB_ERR_INVALID_CHARS, u"\u0800"},
        {CP_UTF8, "\xED\x9F\xBF", MB_ERR_INVALID_CHARS, u"\uD7FF"},
        {CP_UTF8, "\xEE\x80\x80", MB_ERR_INVALID_CHARS, u"\uE000"},
        {CP_UTF8, "\xEF\xBF\xBF", MB_ERR_INVALID_CHARS, u"\uFFFF"},
        {CP_UTF8, "\xF0\x90\x80\x80", MB_ERR_INVALID_CHARS, u"\U00010000"},
        {CP_UTF8, "\xF4\x8F\xBF\xBF", MB_ERR_INVALID_CHARS, u"\U0010FFFF"},
        {CP_UTF8, "\xC0\xAF", MB_ERR_INVALID_CHARS, nullptr},  // "/" in two bytes
        {CP_UTF8, "a\xC1\xBFz", MB_ERR_INVALID_CHARS, nullptr},
        {CP_UTF8, "\xE0\x80\xAF", MB_ERR_INVALID_CHARS, nullptr},
        {CP_UTF8, "\xE0\x9F\xBF", MB_ERR_INVALID_CHARS, nullptr},
        {CP_UTF8, "\xF0\x80\x80\xAF", MB_ERR_INVALID_CHARS, nullptr},
        {CP_UTF8, "\xF0\x8F\xBF\xBF", MB_ERR_INVALID_CHARS, nullptr},
        {CP_UTF8, "\xED\xA0\x80", MB_ERR_INVALID_CHARS, nullptr},  // U+D800
        {CP_UTF8, "\xED\xBF\xBF", MB_ERR_INVALID_CHARS, nullptr},  // U+DFFF
        {CP_UTF8, "\xED\xA0\xBD\xED\xB8\x80", MB_ERR_INVALID_CHARS, nullptr},  // a pair, each half on its own
        {CP_UTF8, "\xF4\x90\x80\x80", MB_ERR_INVALID_CHARS, nullptr},  // U+110000
        {CP_UTF8, "\xF7\xBF\xBF\xBF", MB_ERR_INVALID_CHARS, nullptr},
    };
    for (const CONVERSION& c : conversions) {
        const std::string name = std::to_string(c.codePage) + ": " + Hex(c.bytes);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(Wide(c.codePage, c.bytes, c.flags), c.wide != nullptr ? c.wide : u"<failed>") << name;
        if (c.wide == nullptr) {
            EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION) << name;
            // Without the flag the same bytes still never read as the character they
            // spell ("/" overlong would lead into another folder).
            const std::u16string lenient = Wide(c.codePage, c.bytes);
            EXPECT_NE(lenient.find(u'\uFFFD'), std::u16string::npos) << name;
            const std::u16string spelt = {u'/', 0xD800, 0xDFFF, 0xD83D, 0xDE00};
            EXPECT_EQ(lenient.find_first_of(spelt), std::u16string::npos) << name;
        }
    }
    struct CASE {
        const char16_t* first;
        const char16_t* second;
        BOOL ignoreCase;
        int result;
    } const cases[] = {
        {u"a.txt", u"A.TXT", TRUE, CSTR_EQUAL},
        {u"a.txt", u"A.TXT", FALSE, CSTR_GREATER_THAN},
        {u"\u00C9.txt", u"\u00E9.txt", TRUE, CSTR_EQUAL},
        {u"\u0416", u"\u0436", TRUE, CSTR_EQUAL},  // Cyrillic
        {u"\u03A3", u"\u03C3", TRUE, CSTR_EQUAL},  // Greek
        {u"a", u"b", TRUE, CSTR_LESS_THAN},
        {u"a", u"ab", TRUE, CSTR_LESS_THAN},
        {u"a.txt", u"a.txt.", TRUE, CSTR_LESS_THAN},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(CompareStringOrdinal(reinterpret_cast<LPCWCH>(c.first), -1, reinterpret_cast<LPCWCH>(c.second), -1,
                                       c.ignoreCase),
                  c.result);
}

}  // namespace

namespace {

// One step of a names case, on a path below the case's folder: "d NAME" makes a
// folder, "f NAME" creates (CREATE_ALWAYS) a file holding "<NAME>", "o NAME"
// opens one that exists and reads it, "a NAME" asks for its attributes
// (folder or file), "x NAME" deletes a file, "m FROM>TO" moves with the replace
// flag. Each step gives "1" or "0" (with what a read gave, before it).
std::string RunNameStep(const TEMP_FOLDER& temp, const std::string& step) {
    const std::string argument = step.substr(2);
    const ANSI_TEXT path = In(temp, argument.c_str());
    switch (step[0]) {
    case 'd': return CreateDirectoryA(path.c_str(), nullptr) ? "1" : "0";
    case 'x': return DeleteFileA(path.c_str()) ? "1" : "0";
    case 'a': {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return "0";
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? "folder" : "file";
    }
    case 'm': {
        const std::size_t arrow = argument.find('>');
        return MoveFileExA(In(temp, argument.substr(0, arrow).c_str()).c_str(),
                           In(temp, argument.substr(arrow + 1).c_str()).c_str(), MOVEFILE_REPLACE_EXISTING)
                   ? "1"
                   : "0";
    }
    default: break;
    }
    const bool create = step[0] == 'f';
    const HANDLE file = CreateFileA(path.c_str(), create ? GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                                    create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "0";
    std::string result;
    if (create) {
        const std::string bytes = "<" + argument + ">";
        DWORD written = 0;
        result = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ? "1" : "0";
    } else {
        char buffer[64] = {};
        DWORD read = 0;
        result = std::string(buffer, ReadFile(file, buffer, sizeof buffer, &read, nullptr) ? read : 0) + "1";
    }
    CloseHandle(file);
    return result;
}

// Which names land on disk, and which names find what stands, for names that
// Windows trims or reads without regard to case. The expected results are what
// the Windows build does under wine; the layer must do the same.
TEST(PlatformNames, TrimmedAsWindowsTrimsAndFoundWithoutRegardToCase) {
    struct CASE {
        std::vector<std::string> steps;
        std::string results;  // each step's, one after the other
        TREE tree;
    } const cases[] = {
        // The end of a path loses its dots and blanks, a file's or a folder's.
        {{"f x."}, "1", {{"x", "<x.>"}}},
        {{"f x "}, "1", {{"x", "<x >"}}},
        {{"f x. ."}, "1", {{"x", "<x. .>"}}},
        {{"f x.."}, "1", {{"x", "<x..>"}}},
        {{"f x..."}, "1", {{"x", "<x...>"}}},
        {{"f x.. "}, "1", {{"x", "<x.. >"}}},
        {{"f x .txt"}, "1", {{"x .txt", "<x .txt>"}}},
        {{"d d."}, "1", {{"d", "<folder>"}}},
        {{"d d "}, "1", {{"d", "<folder>"}}},
        {{"d d..."}, "1", {{"d", "<folder>"}}},
        {{"f c.png", "f c.png."}, "11", {{"c.png", "<c.png.>"}}},
        {{"f c.png", "o c.png ", "x c.png. "}, "1<c.png>11", {}},
        // A folder on the way loses one dot; a blank stays, so "d \y" is not in d.
        {{"d d", "f d.\\y"}, "11", {{"d", "<folder>"}, {"d/y", "<d.\\y>"}}},
        {{"d d", "f d \\y"}, "10", {{"d", "<folder>"}}},
        {{"d d", "f d..\\y"}, "10", {{"d", "<folder>"}}},
        {{"d d", "f d...\\y"}, "10", {{"d", "<folder>"}}},
        {{"d d", "f d. \\y"}, "10", {{"d", "<folder>"}}},
        {{"d d ", "f d \\y"}, "10", {{"d", "<folder>"}}},
        {{"d d..", "f d..\\y"}, "10", {{"d", "<folder>"}}},
        {{"d d", "f d\\y."}, "11", {{"d", "<folder>"}, {"d/y", "<d\\y.>"}}},
        {{"d d", "f d\\y.\\"}, "10", {{"d", "<folder>"}}},
        // Written with "/", which Windows reads as "\\" before it trims.
        {{"d d", "f d./y"}, "11", {{"d", "<folder>"}, {"d/y", "<d./y>"}}},
        {{"d d", "f d/y", "o d./y", "a d./"}, "11<d/y>1folder", {{"d", "<folder>"}, {"d/y", "<d/y>"}}},
        {{"d d", "d d./e.", "f d./e./z."}, "111", {{"d", "<folder>"}, {"d/e", "<folder>"}, {"d/e/z", "<d./e./z.>"}}},
        {{"d d", "f d /y"}, "10", {{"d", "<folder>"}}},
        // A name that differs only in case finds what stands, at every depth; a
        // file created over one writes into it, and a move replaces it.
        {{"f a.txt", "f A.TXT"}, "11", {{"a.txt", "<A.TXT>"}}},
        {{"f a.txt", "o A.TXT", "a A.tXt"}, "1<a.txt>1file", {{"a.txt", "<a.txt>"}}},
        {{"f a.txt", "f b", "m b>A.TXT"}, "111", {{"a.txt", "<b>"}}},
        {{"f a.txt", "x A.Txt"}, "11", {}},
        {{"d img", "f IMG\\b.png"}, "11", {{"img", "<folder>"}, {"img/b.png", "<IMG\\b.png>"}}},
        {{"d img", "d IMG", "a IMG\\"}, "10folder", {{"img", "<folder>"}}},
        {{"d img", "d IMG\\sub", "f Img\\SUB\\c"}, "111",
         {{"img", "<folder>"}, {"img/sub", "<folder>"}, {"img/sub/c", "<Img\\SUB\\c>"}}},
        {{"d img", "f IMG.\\b.png "}, "11", {{"img", "<folder>"}, {"img/b.png", "<IMG.\\b.png >"}}},
        {{"f \xC3\x89t\xC3\xA9.txt", "o \xC3\xA9T\xC3\x89.TXT"}, "1<\xC3\x89t\xC3\xA9.txt>1",
         {{"\xC3\x89t\xC3\xA9.txt", "<\xC3\x89t\xC3\xA9.txt>"}}},
        // Three bytes a character in UTF-8 (fullwidth letters), as many as a name may
        // take for each UTF-16 unit: the file and the folder are found.
        {{"f \xEF\xBD\x81\xEF\xBD\x82", "o \xEF\xBC\xA1\xEF\xBC\xA2", "a \xEF\xBC\xA1\xEF\xBC\xA2"},
         "1<\xEF\xBD\x81\xEF\xBD\x82>1file",
         {{"\xEF\xBD\x81\xEF\xBD\x82", "<\xEF\xBD\x81\xEF\xBD\x82>"}}},
        {{"d \xEF\xBD\x81\xEF\xBD\x82", "a \xEF\xBC\xA1\xEF\xBC\xA2\\", "f \xEF\xBC\xA1\xEF\xBC\xA2\\x"}, "1folder1",
         {{"\xEF\xBD\x81\xEF\xBD\x82", "<folder>"}, {"\xEF\xBD\x81\xEF\xBD\x82/x", "<\xEF\xBC\xA1\xEF\xBC\xA2\\x>"}}},
        {{"f a\xEF\xBD\x81", "o A\xEF\xBC\xA1"}, "1<a\xEF\xBD\x81>1", {{"a\xEF\xBD\x81", "<a\xEF\xBD\x81>"}}},
        {{"f a.txt", "o b.txt"}, "10", {{"a.txt", "<a.txt>"}}},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        std::string results, name;
        for (const std::string& step : c.steps) {
            results += RunNameStep(temp, step);
            name += "[" + step + "] ";
        }
        EXPECT_EQ(results, c.results) << name;
        EXPECT_EQ(TreeOf(temp.Path()), c.tree) << name;
    }
}

// The verbatim form ("\\?\") reaches names that Windows would trim otherwise,
// and still finds a name that differs only in case.
TEST(PlatformNames, TheVerbatimFormIsNotTrimmed) {
    TEMP_FOLDER temp;
    const ANSI_TEXT folder = LauncherPath(fs::absolute(temp.Path()));
    const ANSI_TEXT verbatim = "\\\\?\\" + folder.substr(folder[0] == '\\' ? 1 : 0) + "\\";
    const auto open = [](const ANSI_TEXT& path, bool create) {
        const HANDLE file = CreateFileA(path.c_str(), create ? GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                                        create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return file != INVALID_HANDLE_VALUE;
    };
    ASSERT_TRUE(open(verbatim + "x.", true));
    EXPECT_FALSE(open(folder + "\\x", false));  // "x." stands, not "x"
    EXPECT_FALSE(open(folder + "\\x.", false));
    EXPECT_TRUE(open(verbatim + "x.", false));
    EXPECT_TRUE(open(verbatim + "X.", false));
    EXPECT_TRUE(CreateDirectoryA((verbatim + "d ").c_str(), nullptr));
    EXPECT_TRUE(open(verbatim + "D \\y", true));
    EXPECT_TRUE(open(folder + "\\d \\y", false));  // a blank in the middle stays
    EXPECT_FALSE(open(folder + "\\d\\y", false));
    EXPECT_TRUE(DeleteFileA((verbatim + "d \\Y").c_str()));
    EXPECT_TRUE(RemoveDirectoryA((verbatim + "d ").c_str()));
    EXPECT_TRUE(DeleteFileA((verbatim + "x.").c_str()));
    EXPECT_EQ(List(folder + "\\*.*"), (NAMES{"./", "../"}));
}

// A full path as Microsoft documents the normalisation of DOS paths: "/" reads
// as "\\", runs of separators are one, "." and ".." go, a segment that ends in
// one dot loses it, the end of the path loses its dots and blanks, and a final
// separator stays (so a folder's name may keep its blank). Nothing is asked of
// the disk: none of these names stands.
TEST(PlatformFullPath, NormalisedAsWindowsDocumentsIt) {
    TEMP_FOLDER temp;
    const ANSI_TEXT base = LauncherPath(fs::absolute(temp.Path()));
    struct CASE {
        const char* path;  // below base
        const char* full;  // below base
        const char* filePart;  // nullptr: none, the path ends in a separator
        bool nativeOnly = false;  // wine shortens "..." to "..", against the documentation
    } const cases[] = {
        {"a\\b", "a\\b", "b"},
        {"a\\b\\", "a\\b\\", nullptr},
        {"a\\b.", "a\\b", "b"},
        {"a\\b.\\", "a\\b\\", nullptr},
        {"a\\b. ", "a\\b", "b"},
        {"a\\b .", "a\\b", "b"},
        {"a\\b...", "a\\b", "b"},
        {"a\\b \\", "a\\b \\", nullptr},
        {"a \\b", "a \\b", "b"},
        {"a.\\b", "a\\b", "b"},
        {"...\\b", "...\\b", "b", true},
        {"a/b/", "a\\b\\", nullptr},
        {"a/b.", "a\\b", "b"},
        {"a\\\\b", "a\\b", "b"},
        {"a\\.\\b", "a\\b", "b"},
        {"a\\..\\b", "b", "b"},
        {"a\\b\\..", "a", "a"},
        {"a\\b\\.", "a\\b", "b"},
        {"a\\b\\.\\", "a\\b\\", nullptr},
        {"a\\.\\b.\\..\\c.", "a\\c", "c"},
    };
    for (const CASE& c : cases) {
        if (kOnWindows && c.nativeOnly) continue;
        const ANSI_TEXT path = base + "\\" + c.path;
        const std::string expected = base + "\\" + c.full;
        EXPECT_EQ(GetFullPathNameA(path.c_str(), 0, nullptr, nullptr), expected.size() + 1) << c.path;
        char full[MAX_PATH] = {};
        LPSTR filePart = full;
        ASSERT_LT(expected.size(), sizeof full) << c.path;
        EXPECT_EQ(GetFullPathNameA(path.c_str(), static_cast<DWORD>(expected.size()), full, &filePart),
                  expected.size() + 1)
            << c.path << ": one byte short";
        EXPECT_EQ(GetFullPathNameA(path.c_str(), sizeof full, full, &filePart), expected.size()) << c.path;
        EXPECT_EQ(std::string(full), expected) << c.path;
        EXPECT_EQ(filePart == nullptr ? std::string("<none>") : std::string(filePart),
                  c.filePart == nullptr ? std::string("<none>") : std::string(c.filePart))
            << c.path;
    }
}

// A POSIX folder may hold names that differ only in case, which no Windows
// folder can: the layer takes the first in byte order.
TEST(PlatformNames, OfSeveralThatDifferOnlyInCaseTheFirstInByteOrder) {
    if (kOnWindows) GTEST_SKIP() << "a Windows folder cannot hold them";
    TEMP_FOLDER temp;
    WriteBytes(temp.Path() / "a.txt", "lower");
    WriteBytes(temp.Path() / "A.txt", "upper");
    WriteBytes(temp.Path() / "sub" / "x", "lower");
    WriteBytes(temp.Path() / "Sub" / "x", "upper");
    EXPECT_EQ(RunNameStep(temp, "o A.TXT"), "upper1");
    EXPECT_EQ(RunNameStep(temp, "o a.txt"), "lower1");  // the exact name first
    EXPECT_EQ(RunNameStep(temp, "o SUB\\X"), "upper1");
    EXPECT_EQ(RunNameStep(temp, "o sub\\X"), "lower1");
}

// A named mutex as the launcher's locks use it: opened only where it stands,
// waited on through a handle that may only wait, and released only by the one
// that took it. Each side is a thread: on Windows a mutex belongs to a thread.
TEST(PlatformMutex, OpenedWhereItStandsAndReleasedByItsHolderAlone) {
    const std::string name = "Local\\launcher-platform-test-" + UniqueName("mutex");
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    std::promise<void> taken, goOn, released;
    std::future<void> takenYet = taken.get_future(), releasedYet = released.get_future();
    std::thread holder([&, goOnYet = goOn.get_future()]() mutable {
        const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
        EXPECT_NE(mutex, nullptr);
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        taken.set_value();
        goOnYet.wait();
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
        released.set_value();
        CloseHandle(mutex);
    });
    takenYet.wait();
    const HANDLE waiter = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_NE(waiter, nullptr);
    EXPECT_EQ(WaitForSingleObject(waiter, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(waiter));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    goOn.set_value();
    releasedYet.wait();
    EXPECT_EQ(WaitForSingleObject(waiter, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(waiter));
    holder.join();
    CloseHandle(waiter);
}

}  // namespace
