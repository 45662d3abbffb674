#include "core/runtime_host.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

// CreateProcessA starts no program by a name of 260 characters or more: a host
// that deep is started by the short names of its folders. Wine keeps short names
// as Windows does on NTFS; the POSIX layer's file systems keep none.
TEST(StartablePath, AHostBeyondMaxPathGoesByItsShortName) {
    TEMP_FOLDER temp;
    const std::string component(90, 'x');
    const fs::path host = temp.Path() / component / component / component / "data" / "data.run";
    WriteBytes(host, "host");
    const ANSI_TEXT path = LauncherPath(host);
    ASSERT_GT(path.size(), 259u);

    const ANSI_TEXT startable = StartablePath(path);
    if (kOnWindows) {
        EXPECT_LE(startable.size(), 259u) << startable;
        EXPECT_EQ(startable.substr(startable.size() - 14), "\\data\\data.run");
        EXPECT_EQ(ReadBytes(fs::u8path(RuntimePath(startable.c_str()))), "host");
    } else {
        EXPECT_EQ(startable, path);
    }
    const ANSI_TEXT shallow = LauncherPath(temp.Path() / "data.run");
    EXPECT_EQ(StartablePath(shallow), shallow);
}

}  // namespace
