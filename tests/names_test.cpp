// Targets whose names Windows trims or reads without regard to case, through
// the real launcher on both builds. What lands in data is what wine does, and
// the native build, over the POSIX layer, must do the same.
#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "support/installed_app.h"
#include "update/staged_entry.h"

namespace {

// Writes a staged file as the application would on Windows: through the
// system's own CreateFileA, which trims its name ("c.png." lands as "c.png").
bool StageThroughTheSystem(const fs::path& staging, const ANSI_TEXT& stagedName, const std::string& bytes) {
    fs::create_directories(staging);
    const ANSI_TEXT path = LauncherPath(staging) + "\\" + stagedName;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
    CloseHandle(file);
    return ok;
}

// Under wine: the folder's tree through the system's own calls, on the long
// form of its path ("\\\\?\\"), which no trimming touches.
void ListByLongPaths(const ANSI_TEXT& folder, const std::string& relative, TREE& tree) {
    WIN32_FIND_DATAA entry;
    const HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name(entry.cFileName);
        if (name == "." || name == "..") continue;
        const ANSI_TEXT path = std::string(folder) + "\\" + name;
        const std::string key = relative + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            tree[key] = "<link>";
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[key] = "<folder>";
            ListByLongPaths(path, key + "/", tree);
        } else {
            const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            std::string bytes(257, '\0');
            DWORD read = 0;
            if (file == INVALID_HANDLE_VALUE || !ReadFile(file, &bytes[0], 257, &read, nullptr)) bytes = "<unreadable>";
            else bytes = read > 256 ? "<large>" : bytes.substr(0, read);
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
            tree[key] = bytes;
        }
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
}

// The tree below root with the names it has on disk, "/" between components.
// Windows' own file calls would trim a name such as "x.." on the way in, so
// under wine the tree is read by long paths; natively the C++ library sees
// each name as it stands.
TREE TreeOnDisk(const fs::path& root) {
    if (!kOnWindows) return TreeOf(root);
    TREE tree;
    ListByLongPaths("\\\\?\\" + LauncherPath(fs::absolute(root)), "", tree);
    return tree;
}

TEST(TargetNames, LandWhereWindowsPutsThem) {
    struct CASE {
        const char* target;
        TREE changes;  // in data, against the install's data before the step
    } const cases[] = {
        // Trailing dots and blanks go at the end of a name, on the staged side too.
        {"c.png.", {{"c.png", "new c.png."}}},
        {"c.png ", {{"c.png", "new c.png "}}},
        {"c.png. .", {{"c.png", "new c.png. ."}}},
        {"new.txt.", {{"new.txt", "new new.txt."}}},
        // A name that differs only in case replaces what stands, under its own name.
        {"A.TXT", {{"a.txt", "new A.TXT"}}},
        {"IMG/b.png", {{"img/b.png", "new IMG/b.png"}}},
        {"Img/OLD.png", {{"img/old.png", "new Img/OLD.png"}}},
        {"IMG/Sub/c.png", {{"img/Sub", "<folder>"}, {"img/Sub/c.png", "new IMG/Sub/c.png"}}},
        // A folder on the way loses one dot, read the same inside a path and at
        // its end. One ending in a blank, or in dots beyond one, is read as "new "
        // or "x.." inside a path and as "new" or "x" at its end: skipped before
        // anything moves or is made, whether such a folder stands or not.
        {"img./b.png", {{"img/b.png", "new img./b.png"}}},
        {"new /b.png", {}},
        {"img /b.png", {}},
        {"x.../y", {}},
        {"IMG./B.PNG.", {{"img/B.PNG", "new IMG./B.PNG."}}},
    };
    for (const CASE& c : cases) {
        INSTALLED_APP app;
        WriteBytes(app.Data() / "a.txt", "old a");
        WriteBytes(app.Data() / "c.png", "old c");
        WriteBytes(app.Data() / "img" / "old.png", "old img");
        TREE expected = TreeOnDisk(app.Data());
        for (const auto& [path, bytes] : c.changes) expected[path] = bytes;
        ASSERT_TRUE(StageThroughTheSystem(app.StagingFolder(), std::string(StagedNameOf(UTF8_TEXT(c.target))), std::string("new ") + c.target))
            << c.target;
        WriteBytes(app.Manifest(), ManifestOf({c.target}));

        // No marker: the step after the one launch applies what was staged.
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << c.target;
        EXPECT_EQ(app.Launches(), 1) << c.target;
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << c.target;
        TREE after = TreeOnDisk(app.Data());
        after.erase("host-log.txt");  // the test host's own files
        after.erase("host-plan.txt");
        EXPECT_EQ(after, expected) << c.target;
    }
}

}  // namespace
