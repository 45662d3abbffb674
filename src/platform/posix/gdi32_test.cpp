// The layer's private fonts: FreeType's face count is the number of fonts, and
// registrations are withdrawn one per removal call.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/font_files.h"

namespace {

// Drives AddFontResourceExA and RemoveFontResourceExA with fonts, collections and unusable files
// on disk. Make writes the bytes below temp_ and gives the path in the form both calls take. Each
// test checks the face count an add returns, then removes what it added, because a registration
// outlasts the call that made it.
class PosixFontsTest : public ::testing::Test {
protected:
    // Writes a file into the test's folder and gives its path in launcher form.
    std::string Make(const std::string& name, const std::string& bytes) const {
        WriteBytes(temp_.Path() / name, bytes);
        return LauncherPath(temp_.Path() / name);
    }
    TEMP_FOLDER temp_;
};

TEST_F(PosixFontsTest, CountsTheFontsInTheFile) {
    // The folder bears a font's extension, so its row gives 0 for what stands there and not for
    // the name.
    fs::create_directories(temp_.Path() / "folder.ttf");
    struct CASE {
        const char* name;
        std::string path;
        DWORD flags;
        // Both the result expected of the add and the number of removals that must then succeed.
        int count;
    } const cases[] = {
        {"a TrueType font", Make("sans.ttf", DejaVuBytes("DejaVuSans.ttf")), FR_PRIVATE, 1},
        {"another, by its own path", LauncherPath(DejaVuFile("DejaVuSerif.ttf")), FR_PRIVATE, 1},
        {"a collection of three", Make("three.ttc", TrueTypeCollection({DejaVuBytes("DejaVuSans.ttf"),
                                                                        DejaVuBytes("DejaVuSerif.ttf"),
                                                                        DejaVuBytes("DejaVuSansMono.ttf")})),
         FR_PRIVATE, 3},
        {"random bytes", Make("bad.ttf", RandomBytes(4096, 1)), FR_PRIVATE, 0},
        {"an empty file", Make("empty.ttf", ""), FR_PRIVATE, 0},
        {"a font cut short", Make("cut.ttf", DejaVuBytes("DejaVuSans.ttf").substr(0, 12)), FR_PRIVATE, 0},
        {"no such file", LauncherPath(temp_.Path() / "missing.ttf"), FR_PRIVATE, 0},
        {"a folder", LauncherPath(temp_.Path() / "folder.ttf"), FR_PRIVATE, 0},
        // For the whole session rather than the process alone: counted alike.
        {"for the session", Make("session.ttf", DejaVuBytes("DejaVuSans.ttf")), 0, 1},
        {"random bytes for the session", Make("bad-session.ttf", RandomBytes(4096, 3)), 0, 0},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(AddFontResourceExA(c.path.c_str(), c.flags, nullptr), c.count) << c.name;
        // One add of three.ttc returns 3 and so takes three removals; a row with 0 tries none.
        for (int i = 0; i < c.count; ++i) EXPECT_TRUE(RemoveFontResourceExA(c.path.c_str(), c.flags, nullptr)) << c.name;
    }
}

TEST_F(PosixFontsTest, EachRemovalWithdrawsOneRegistration) {
    const std::string sans = Make("sans.ttf", DejaVuBytes("DejaVuSans.ttf"));
    const std::string pair = Make("pair.ttc", TrueTypeCollection({DejaVuBytes("DejaVuSans.ttf"),
                                                                  DejaVuBytes("DejaVuSerif.ttf")}));
    const std::string bad = Make("bad.ttf", RandomBytes(4096, 2));
    // These are assertions because the removals below rely on the totals: sans twice from two
    // adds, pair twice from one, bad not at all.
    ASSERT_EQ(AddFontResourceExA(sans.c_str(), FR_PRIVATE, nullptr), 1);
    ASSERT_EQ(AddFontResourceExA(sans.c_str(), FR_PRIVATE, nullptr), 1);
    ASSERT_EQ(AddFontResourceExA(pair.c_str(), FR_PRIVATE, nullptr), 2);
    ASSERT_EQ(AddFontResourceExA(bad.c_str(), FR_PRIVATE, nullptr), 0);

    // Tried while sans and pair are still registered, so FALSE comes from the path and not from
    // there being nothing to remove.
    EXPECT_FALSE(RemoveFontResourceExA(bad.c_str(), FR_PRIVATE, nullptr)) << "a rejected file was registered";
    EXPECT_FALSE(RemoveFontResourceExA((sans + "x").c_str(), FR_PRIVATE, nullptr)) << "only the exact path";
    for (const std::string& path : {sans, sans, pair, pair})
        EXPECT_TRUE(RemoveFontResourceExA(path.c_str(), FR_PRIVATE, nullptr)) << path;
    EXPECT_FALSE(RemoveFontResourceExA(sans.c_str(), FR_PRIVATE, nullptr)) << "withdrawn more often than added";
    EXPECT_FALSE(RemoveFontResourceExA(pair.c_str(), FR_PRIVATE, nullptr)) << "withdrawn more often than added";
}

// A removal names the flags the file was added with: a private registration is
// not withdrawn by a removal for the session, nor the other way round.
TEST_F(PosixFontsTest, ARemovalWithdrawsOnlyWhatWasAddedWithItsFlags) {
    const std::string sans = Make("sans.ttf", DejaVuBytes("DejaVuSans.ttf"));
    // Both elements are spelled as DWORD because a braced list in a range-for needs one type.
    for (const DWORD added : {DWORD{FR_PRIVATE}, DWORD{0}}) {
        const DWORD other = added == FR_PRIVATE ? 0 : FR_PRIVATE;
        ASSERT_EQ(AddFontResourceExA(sans.c_str(), added, nullptr), 1) << added;
        // The wrong flags are tried while the registration stands. The next removal succeeds only
        // if this one left it alone, and the last shows that nothing is carried into the second
        // round.
        EXPECT_FALSE(RemoveFontResourceExA(sans.c_str(), other, nullptr)) << added;
        EXPECT_TRUE(RemoveFontResourceExA(sans.c_str(), added, nullptr)) << added;
        EXPECT_FALSE(RemoveFontResourceExA(sans.c_str(), added, nullptr)) << added;
    }
}

}  // namespace
