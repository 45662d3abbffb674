// The check of the module path against the system's own UTF-16 path, through the
// seam's GetModuleFileNameW, on the running test program's own path.
#include "core/own_module_path.h"

#include <gtest/gtest.h>

#include "core/locations.h"
#include "support/test_support.h"

namespace {

TEST(OwnModulePath, OnlyTheExactPathNamesTheExecutable) {
    BYTE_BUFFER buffer;
    ANSI_TEXT own;
    ASSERT_TRUE(ReadModulePath(buffer, own));
    ASSERT_GT(own.size(), 4u);
    const std::size_t last = own.size() - 1;
    struct CASE {
        const char* name;
        ANSI_TEXT path;
        bool names;
    } const cases[] = {
        {"the path as reported", own, true},
        {"a letter of the name as a look-alike", ANSI_TEXT(own.substr(0, last) + (own[last] == 'x' ? "y" : "x")), false},
        {"a character as \"?\"", ANSI_TEXT(own.substr(0, last) + "?"), false},
        {"another case", ANSI_TEXT(own.substr(0, last) + static_cast<char>(own[last] ^ 0x20)), false},
        {"one character more", ANSI_TEXT(own + "e"), false},
        {"one character less", ANSI_TEXT(own.substr(0, last)), false},
        {"the folder alone", InstallFolderOf(own), false},
        {"a byte that is no character", ANSI_TEXT(own + "\xFF"), false},
        {"nothing", ANSI_TEXT(), false},
    };
    for (const CASE& c : cases) EXPECT_EQ(NamesTheExecutable(c.path), c.names) << c.name << ": " << c.path;
}

}  // namespace
