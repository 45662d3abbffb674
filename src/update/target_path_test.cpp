#include "update/target_path.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

TEST(PassesThroughALink, AnyEntryOnTheWay) {
    if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
    TEMP_FOLDER temp, outside;
    fs::create_directories(outside.Path() / "sub");
    fs::create_directories(temp.Path() / "real" / "deeper");
    fs::create_directory_symlink(outside.Path(), temp.Path() / "link");
    fs::create_directory_symlink(outside.Path(), temp.Path() / "real" / "inner-link");
    fs::create_symlink(outside.Path() / "file", temp.Path() / "file-link");
    struct CASE {
        const char* relative;
        bool passes;
    } const cases[] = {
        {"", false},
        {"missing", false},
        {"missing\\x", false},
        {"real", false},
        {"real\\deeper\\x", false},
        {"real/deeper/x", false},
        {"link", true},
        {"link\\sub\\x", true},
        {"link/sub", true},
        {"real\\inner-link\\sub", true},
        {"real\\\\inner-link", true},
        {"file-link", true},
    };
    const ANSI_TEXT folder = LauncherPath(temp.Path()) + "\\";
    for (const CASE& c : cases)
        EXPECT_EQ(PassesThroughALink(folder, c.relative), c.passes) << '"' << c.relative << '"';
}

}  // namespace
