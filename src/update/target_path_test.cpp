#include "update/target_path.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "update/staged_entry.h"

namespace {

// Which reparse points are links: those whose tag is a name surrogate. Neither
// test platform can make the others (placeholders of synced folders,
// deduplicated or system-compressed files), so the decision is pinned here.
TEST(IsALinkTag, OnlyNameSurrogatesLeadElsewhere) {
    struct CASE {
        const char* name;
        DWORD tag;
        bool link;
    } const cases[] = {
        {"symbolic link", 0xA000000Cu, true},
        {"junction or mount point", 0xA0000003u, true},
        {"a WSL symbolic link", 0xA000001Du, true},
        {"any tag with the name-surrogate bit", 0x20000000u, true},
        {"a cloud-file placeholder", 0x9000001Au, false},
        {"a cloud-file placeholder of another kind", 0x9000601Au, false},
        {"a deduplicated file", 0x80000013u, false},
        {"a file the system compressed", 0x80000017u, false},
        {"an app execution alias", 0x8000001Bu, false},
        {"a Unix socket", 0x80000023u, false},
        {"no tag", 0u, false},
    };
    for (const CASE& c : cases) EXPECT_EQ(IsALinkTag(c.tag), c.link) << c.name;
}

// Only the error that says a path is too long for the system makes a staged file
// unreachable; the others say nothing stands there.
TEST(IsPathLimitError, OnlyAPathTooLongForTheSystem) {
    EXPECT_TRUE(IsPathLimitError(ERROR_FILENAME_EXCED_RANGE));
    for (const DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_NAME, ERROR_SUCCESS})
        EXPECT_FALSE(IsPathLimitError(error)) << error;
}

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
