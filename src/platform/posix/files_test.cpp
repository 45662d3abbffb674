// The layer's files where POSIX has more kinds of objects than Windows: what is
// neither a file, a folder nor a link (a FIFO here) is a device to Windows.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include "platform/platform.h"
#include "support/test_support.h"

namespace {

ANSI_TEXT In(const TEMP_FOLDER& folder, const char* relative) { return LauncherPath(folder.Path()) + "\\" + relative; }

// Nothing is moved or copied onto a FIFO or from one, replace flag or not, and
// nothing blocks on it (the test would not end).
TEST(PosixDevices, AreNeitherReplacedNorMovedNorCopied) {
    const DWORD both = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
    struct CASE {
        const char* name;
        std::function<BOOL(const TEMP_FOLDER&)> call;
        DWORD error = ERROR_ACCESS_DENIED;
    } const cases[] = {
        {"a move onto it", [&](const TEMP_FOLDER& t) { return MoveFileExA(In(t, "file").c_str(), In(t, "fifo").c_str(), both); }},
        {"a move onto it without flags",
         [](const TEMP_FOLDER& t) { return MoveFileExA(In(t, "file").c_str(), In(t, "fifo").c_str(), 0); },
         ERROR_ALREADY_EXISTS},
        {"a move of it", [&](const TEMP_FOLDER& t) { return MoveFileExA(In(t, "fifo").c_str(), In(t, "moved").c_str(), both); }},
        {"a move of it onto a file",
         [&](const TEMP_FOLDER& t) { return MoveFileExA(In(t, "fifo").c_str(), In(t, "old").c_str(), both); }},
        {"a copy onto it", [](const TEMP_FOLDER& t) { return CopyFileA(In(t, "file").c_str(), In(t, "fifo").c_str(), FALSE); }},
        {"a copy of it", [](const TEMP_FOLDER& t) { return CopyFileA(In(t, "fifo").c_str(), In(t, "copy").c_str(), FALSE); }},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        WriteBytes(temp.Path() / "file", "new");
        WriteBytes(temp.Path() / "old", "old");
        ASSERT_EQ(mkfifo((temp.Path() / "fifo").c_str(), 0600), 0);
        const TREE before = TreeOf(temp.Path());
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(c.call(temp)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(TreeOf(temp.Path()), before) << c.name;
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(temp.Path() / "fifo"))) << c.name;
    }
}

}  // namespace
