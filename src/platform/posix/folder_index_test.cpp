// The index of a folder's names that case is resolved through: it answers as a
// reading of the folder would, whoever changed the folder since it was made.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/posix/folder_index.h"
#include "platform/posix/posix_layer.h"
#include "support/test_support.h"

namespace {

using posix_layer::FolderIndexUsage;

// The name a layer call would use for name in folder: the entry found without
// regard to case, or name itself (kept as given).
std::string Resolved(const fs::path& folder, const std::string& name) {
    const std::string system = posix_layer::ToSystemPath((LauncherPath(folder) + "\\" + name).c_str());
    const std::string prefix = folder.string() + "/";
    return system.compare(0, prefix.size(), prefix) == 0 ? system.substr(prefix.size()) : "<elsewhere: " + system + ">";
}

// Two names that do not stand: the first look reads the folder, the second
// makes its index.
void Index(const fs::path& folder) {
    Resolved(folder, "missing-one");
    Resolved(folder, "missing-two");
}

// The names of folder that a listing gives and a name can equal.
std::size_t Entries(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::u16string wide(name.size(), u'\0');
        if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                                reinterpret_cast<LPWSTR>(&wide[0]), static_cast<int>(wide.size())) > 0)
            ++count;
    }
    return count;
}

// Runs change in a child process of its own, as another program would.
void InAnotherProcess(const std::function<int()>& change) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(change() == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

int Create(const fs::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd < 0 ? -1 : close(fd);
}

// Makes a name in folder and puts the folder's modification time back, as a
// copy that keeps times does: only its status change time tells.
int CreateKeepingTheTime(const fs::path& folder, const char* name) {
    struct stat before;
    if (stat(folder.c_str(), &before) != 0 || Create(folder / name) != 0) return -1;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return utimensat(AT_FDCWD, folder.c_str(), times, 0);
}

class FolderIndex : public ::testing::Test {
protected:
    void SetUp() override { posix_layer::ForgetFolderIndexes(); }
    void TearDown() override {
        posix_layer::SetFolderIndexBounds(0, 0);
        posix_layer::ForgetFolderIndexes();
    }
};

// The same answers before the folder is indexed (a reading) and after (the
// index), on the rules of names that fold alike.
TEST_F(FolderIndex, AnswersAsAReadingOfTheFolder) {
    struct CASE {
        std::vector<std::string> names;
        std::string wanted, found;
    } const cases[] = {
        {{"a.txt"}, "A.TXT", "a.txt"},
        {{"b.txt"}, "A.TXT", "A.TXT"},
        {{"a.txt", "A.txt"}, "A.TXT", "A.txt"},  // the first in byte order
        {{"a.txt", "A.txt"}, "a.TXT", "A.txt"},
        {{"\xC3\x89t\xC3\xA9.txt"}, "\xC3\xA9T\xC3\x89.TXT", "\xC3\x89t\xC3\xA9.txt"},  // Été, éTÉ
        // Windows upper-cases only where the unit lower-cases back: the dotless i,
        // the long s and the micro sign stay themselves, and so are other names
        // than I, S and Μ; the Greek small mu is Μ's own.
        {{"\xC4\xB1.txt"}, "I.TXT", "I.TXT"},
        {{"I.txt"}, "\xC4\xB1.txt", "\xC4\xB1.txt"},
        {{"\xC5\xBF"}, "S", "S"},
        {{"\xC2\xB5.txt"}, "\xCE\x9C.TXT", "\xCE\x9C.TXT"},
        {{"\xCE\xBC.txt"}, "\xCE\x9C.TXT", "\xCE\xBC.txt"},
        {{"\xE2\x84\xAA"}, "k", "k"},                  // the Kelvin sign is no k
        {{"\xFF.txt"}, "\xFF.TXT", "\xFF.TXT"},        // bytes that are no UTF-8 equal nothing
        {{"ab", "aB", "Ab", "AB"}, "ab", "ab"},        // the exact name stands
        {{"ab", "aB", "Ab"}, "AB", "Ab"},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        for (const std::string& name : c.names) WriteBytes(temp.Path() / name, name);
        posix_layer::ForgetFolderIndexes();
        EXPECT_EQ(Resolved(temp.Path(), c.wanted), c.found) << c.wanted << ", read";
        Index(temp.Path());
        EXPECT_EQ(FolderIndexUsage().folders, 1u) << c.wanted;
        EXPECT_EQ(Resolved(temp.Path(), c.wanted), c.found) << c.wanted << ", indexed";
        EXPECT_EQ(FolderIndexUsage().names, Entries(temp.Path())) << c.wanted;
    }
}

// The 27 units that the C library's towupper upper-cases and Windows does not
// (the result does not lower-case back), each beside what towupper gives: read
// or indexed, a folder holding the unit has no entry for the other name, and a
// folder holding the other has none for the unit.
TEST_F(FolderIndex, UnitsWindowsDoesNotUpperCaseAreNamesOfTheirOwn) {
    const char16_t pairs[][2] = {
        {0x00B5, 0x039C}, {0x0131, 0x0049}, {0x017F, 0x0053}, {0x01C5, 0x01C4}, {0x01C8, 0x01C7}, {0x01CB, 0x01CA},
        {0x01F2, 0x01F1}, {0x0345, 0x0399}, {0x03C2, 0x03A3}, {0x03D0, 0x0392}, {0x03D1, 0x0398}, {0x03D5, 0x03A6},
        {0x03D6, 0x03A0}, {0x03F0, 0x039A}, {0x03F1, 0x03A1}, {0x03F5, 0x0395}, {0x1C80, 0x0412}, {0x1C81, 0x0414},
        {0x1C82, 0x041E}, {0x1C83, 0x0421}, {0x1C84, 0x0422}, {0x1C85, 0x0422}, {0x1C86, 0x042A}, {0x1C87, 0x0462},
        {0x1C88, 0xA64A}, {0x1E9B, 0x1E60}, {0x1FBE, 0x0399}};
    const auto utf8 = [](char16_t unit) {
        char bytes[8];
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWCH>(&unit), 1, bytes, sizeof bytes, nullptr, nullptr);
        return "u" + std::string(bytes, static_cast<std::size_t>(length)) + ".txt";
    };
    for (const bool unitStands : {true, false}) {
        TEMP_FOLDER temp;
        for (const auto& pair : pairs) WriteBytes(temp.Path() / utf8(pair[unitStands ? 0 : 1]), "");
        posix_layer::ForgetFolderIndexes();
        for (const bool indexed : {false, true}) {
            if (indexed) Index(temp.Path());
            for (const auto& pair : pairs) {
                const std::string wanted = utf8(pair[unitStands ? 1 : 0]);
                EXPECT_EQ(Resolved(temp.Path(), wanted), wanted) << std::hex << pair[0] << (indexed ? ", indexed" : ", read");
            }
        }
    }
}

// Names made, renamed and removed after the index was made, by another process
// or by plain POSIX calls behind the layer's back, at once (within the same
// second as the index was made); the folder is read again once for it.
TEST_F(FolderIndex, SeesWhatOthersChangeAfterItWasMade) {
    struct CASE {
        const char* name;
        std::vector<std::string> before;
        std::function<int(const fs::path&)> change;
        bool elsewhere;  // in another process
        std::vector<std::pair<std::string, std::string>> wantedAndFound;
    } const cases[] = {
        {"made", {}, [](const fs::path& f) { return Create(f / "Report.TXT"); }, true, {{"report.txt", "Report.TXT"}}},
        {"made here", {}, [](const fs::path& f) { return Create(f / "Report.TXT"); }, false, {{"REPORT.txt", "Report.TXT"}}},
        {"removed", {"a.txt"}, [](const fs::path& f) { return unlink((f / "a.txt").c_str()); }, true, {{"A.TXT", "A.TXT"}}},
        {"renamed",
         {"a.txt"},
         [](const fs::path& f) { return rename((f / "a.txt").c_str(), (f / "B.txt").c_str()); },
         false,
         {{"A.TXT", "A.TXT"}, {"b.TXT", "B.txt"}}},
        {"moved in from another folder",
         {},
         [](const fs::path& f) { return rename((f.parent_path() / "outside.txt").c_str(), (f / "Inside.txt").c_str()); },
         true,
         {{"INSIDE.TXT", "Inside.txt"}}},
        {"moved out",
         {"a.txt"},
         [](const fs::path& f) { return rename((f / "a.txt").c_str(), (f.parent_path() / "a.txt").c_str()); },
         true,
         {{"A.TXT", "A.TXT"}}},
        {"a second name that folds alike",
         {"a.txt"},
         [](const fs::path& f) { return Create(f / "A.txt"); },
         true,
         {{"a.TXT", "A.txt"}, {"a.txt", "a.txt"}}},
        {"the first of two that fold alike removed",
         {"a.txt", "A.txt"},
         [](const fs::path& f) { return unlink((f / "A.txt").c_str()); },
         true,
         {{"a.TXT", "a.txt"}}},
        {"a folder made", {}, [](const fs::path& f) { return mkdir((f / "Sub").c_str(), 0755); }, true, {{"SUB", "Sub"}}},
        {"another name of a file",
         {"a.txt"},
         [](const fs::path& f) { return link((f / "a.txt").c_str(), (f / "Other.txt").c_str()); },
         true,
         {{"OTHER.TXT", "Other.txt"}}},
        {"made, the folder's modification time put back",
         {},
         [](const fs::path& f) { return CreateKeepingTheTime(f, "Kept.txt"); },
         true,
         {{"KEPT.TXT", "Kept.txt"}}},
        {"a name beyond ASCII",
         {},
         [](const fs::path& f) { return Create(f / "\xC3\x89t\xC3\xA9"); },
         true,
         {{"\xC3\xA9T\xC3\x89", "\xC3\x89t\xC3\xA9"}}},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        const fs::path folder = temp.Path() / "folder";
        fs::create_directory(folder);
        WriteBytes(temp.Path() / "outside.txt", "outside");
        for (const std::string& name : c.before) WriteBytes(folder / name, name);
        posix_layer::ForgetFolderIndexes();
        Index(folder);
        ASSERT_EQ(FolderIndexUsage().folders, 1u) << c.name;
        if (c.elsewhere) InAnotherProcess([&] { return c.change(folder); });
        else ASSERT_EQ(c.change(folder), 0) << c.name;
        const std::size_t readings = FolderIndexUsage().readings;
        for (const auto& [wanted, found] : c.wantedAndFound) EXPECT_EQ(Resolved(folder, wanted), found) << c.name;
        // The change is read once, at the first look-up; the later ones are the index's.
        EXPECT_EQ(Resolved(folder, "STILL-MISSING"), "STILL-MISSING") << c.name;
        EXPECT_EQ(Resolved(folder, "still-missing"), "still-missing") << c.name;
        EXPECT_EQ(FolderIndexUsage().readings, readings + 1) << c.name;
        EXPECT_EQ(FolderIndexUsage().folders, 1u) << c.name;
        EXPECT_EQ(FolderIndexUsage().names, Entries(folder)) << c.name;
    }
}

// The index belongs to the folder, not to its path: another folder put at the
// same path has its own names, even on an inode number the old one had.
TEST_F(FolderIndex, AFolderReplacedAtTheSamePathHasItsOwnNames) {
    struct CASE {
        const char* name;
        std::function<void(const fs::path&)> replace;
    } const cases[] = {
        {"renamed away, another made",
         [](const fs::path& f) {
             fs::rename(f, f.parent_path() / "old");
             fs::create_directory(f);
         }},
        {"removed, another made",
         [](const fs::path& f) {
             fs::remove_all(f);
             fs::create_directory(f);
         }},
        {"another renamed over it",
         [](const fs::path& f) {
             fs::create_directory(f.parent_path() / "new");
             fs::remove(f / "x.txt");
             fs::rename(f.parent_path() / "new", f);
         }},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        const fs::path folder = temp.Path() / "sub";
        WriteBytes(folder / "x.txt", "old");
        posix_layer::ForgetFolderIndexes();
        Index(folder);
        ASSERT_EQ(FolderIndexUsage().folders, 1u) << c.name;
        c.replace(folder);
        WriteBytes(folder / "Y.txt", "new");
        EXPECT_EQ(Resolved(temp.Path(), "SUB\\X.TXT"), "sub/X.TXT") << c.name;
        EXPECT_EQ(Resolved(temp.Path(), "sub\\y.txt"), "sub/Y.txt") << c.name;
        Index(folder);
        EXPECT_EQ(Resolved(temp.Path(), "sub\\X.txt"), "sub/X.txt") << c.name;
        EXPECT_EQ(Resolved(temp.Path(), "Sub\\y.TXT"), "sub/Y.txt") << c.name;
        // Where the old folder still stands, each has an index of its own (and
        // the folder above them one).
        const fs::path old = temp.Path() / "old";
        if (fs::exists(old)) {
            EXPECT_EQ(Resolved(old, "X.TXT"), "x.txt") << c.name;
            EXPECT_EQ(Resolved(old, "Y.TXT"), "Y.TXT") << c.name;
            EXPECT_EQ(FolderIndexUsage().folders, 3u) << c.name;
        }
    }
}

// The layer's own makes, moves and removals keep the index true.
TEST_F(FolderIndex, KeepsTrueThroughTheLayersOwnChanges) {
    TEMP_FOLDER temp;
    const fs::path folder = temp.Path() / "f";
    fs::create_directory(folder);
    WriteBytes(temp.Path() / "staged", "staged");
    Index(folder);
    ASSERT_EQ(FolderIndexUsage().folders, 1u);
    const std::size_t readings = FolderIndexUsage().readings;
    const ANSI_TEXT in = LauncherPath(folder) + "\\";
    const HANDLE file = CreateFileA((in + "Made.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_EQ(Resolved(folder, "MADE.TXT"), "Made.txt");
    ASSERT_TRUE(MoveFileExA((in + "made.txt").c_str(), (in + "Moved.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Resolved(folder, "MADE.TXT"), "MADE.TXT");
    EXPECT_EQ(Resolved(folder, "moved.TXT"), "Moved.txt");
    ASSERT_TRUE(MoveFileExA((LauncherPath(temp.Path()) + "\\staged").c_str(), (in + "Staged.bin").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Resolved(folder, "STAGED.BIN"), "Staged.bin");
    ASSERT_TRUE(DeleteFileA((in + "MOVED.TXT").c_str()));
    EXPECT_EQ(Resolved(folder, "moved.txt"), "moved.txt");
    ASSERT_TRUE(CreateDirectoryA((in + "Dir").c_str(), nullptr));
    EXPECT_EQ(Resolved(folder, "DIR"), "Dir");
    ASSERT_TRUE(RemoveDirectoryA((in + "dir").c_str()));
    EXPECT_EQ(Resolved(folder, "DIR"), "DIR");
    EXPECT_EQ(FolderIndexUsage().folders, 1u);
    EXPECT_EQ(FolderIndexUsage().names, Entries(folder));
    // None of it read the folder again.
    EXPECT_EQ(FolderIndexUsage().readings, readings);
}

// A change made elsewhere just before one of the layer's own in the same folder
// is not taken for part of it.
TEST_F(FolderIndex, AChangeElsewhereJustBeforeTheLayersOwnIsSeen) {
    struct CASE {
        const char* name;
        std::function<BOOL(const ANSI_TEXT&, const ANSI_TEXT&)> own;  // in the folder, in the one above
    } const cases[] = {
        {"a deletion", [](const ANSI_TEXT& in, const ANSI_TEXT&) { return DeleteFileA((in + "a.txt").c_str()); }},
        {"a move out",
         [](const ANSI_TEXT& in, const ANSI_TEXT& above) {
             return MoveFileExA((in + "a.txt").c_str(), (above + "a.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
         }},
        {"a move in",
         [](const ANSI_TEXT& in, const ANSI_TEXT& above) {
             return MoveFileExA((above + "outside.txt").c_str(), (in + "b.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
         }},
        {"a move onto a name that stands",
         [](const ANSI_TEXT& in, const ANSI_TEXT& above) {
             return MoveFileExA((above + "outside.txt").c_str(), (in + "a.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
         }},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        const fs::path folder = temp.Path() / "f";
        WriteBytes(folder / "a.txt", "a");
        WriteBytes(temp.Path() / "outside.txt", "outside");
        posix_layer::ForgetFolderIndexes();
        Index(folder);
        ASSERT_EQ(FolderIndexUsage().folders, 1u) << c.name;
        InAnotherProcess([&] { return Create(folder / "Other.txt"); });
        ASSERT_TRUE(c.own(LauncherPath(folder) + "\\", LauncherPath(temp.Path()) + "\\")) << c.name;
        EXPECT_EQ(Resolved(folder, "OTHER.TXT"), "Other.txt") << c.name;
        EXPECT_EQ(FolderIndexUsage().names, Entries(folder)) << c.name;
    }
}

// Memory stays bounded: the least recently used indexes go, a folder larger
// than the bound is read as it stands, and the answers stay right.
TEST_F(FolderIndex, StaysWithinItsBounds) {
    posix_layer::SetFolderIndexBounds(3, 20);
    TEMP_FOLDER temp;
    for (int i = 0; i < 6; ++i) {
        const fs::path folder = temp.Path() / ("f" + std::to_string(i));
        WriteBytes(folder / "a.txt", "a");
        Index(folder);
        EXPECT_LE(FolderIndexUsage().folders, 3u);
        EXPECT_EQ(Resolved(folder, "A.TXT"), "a.txt");
    }
    const fs::path large = temp.Path() / "large";
    for (int i = 0; i < 30; ++i) WriteBytes(large / ("n" + std::to_string(i) + ".txt"), "n");
    Index(large);
    EXPECT_LE(FolderIndexUsage().names, 20u);
    EXPECT_EQ(Resolved(large, "N25.TXT"), "n25.txt");
    EXPECT_EQ(Resolved(large, "N30.TXT"), "N30.TXT");
    // A folder that grows past the bound while indexed leaves it.
    const fs::path growing = temp.Path() / "growing";
    fs::create_directory(growing);
    Index(growing);
    for (int i = 0; i < 25; ++i) WriteBytes(growing / ("g" + std::to_string(i)), "g");
    EXPECT_EQ(Resolved(growing, "G24"), "g24");
    EXPECT_LE(FolderIndexUsage().names, 20u);
}

}  // namespace
