// The layer's private fonts: FreeType's face count is the number of fonts,
// registrations are withdrawn one per removal call, and a registered file is held
// in use until then.
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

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

// As GDI holds a registered font file: whatever would take its name from it or
// put other bytes under it fails with a sharing violation and changes nothing,
// by any name the file has, until the last font added from it is withdrawn; then
// the same call succeeds.
TEST_F(PosixFontsTest, ARegisteredFileIsHeldUntilWithdrawn) {
    const DWORD replace = MOVEFILE_REPLACE_EXISTING;
    struct CASE {
        const char* name;
        std::function<BOOL(const std::string& font, const std::string& folder)> call;
    } const cases[] = {
        {"a move of it", [&](const std::string& f, const std::string& d) { return MoveFileExA(f.c_str(), (d + "\\moved.ttf").c_str(), replace); }},
        {"a move onto it", [&](const std::string& f, const std::string& d) { return MoveFileExA((d + "\\new.ttf").c_str(), f.c_str(), replace); }},
        {"a move onto it by another case",
         [&](const std::string&, const std::string& d) { return MoveFileExA((d + "\\new.ttf").c_str(), (d + "\\SANS.TTF").c_str(), replace); }},
        {"a move onto it, copying allowed",
         [&](const std::string& f, const std::string& d) {
             return MoveFileExA((d + "\\new.ttf").c_str(), f.c_str(), replace | MOVEFILE_COPY_ALLOWED);
         }},
        {"its deletion", [](const std::string& f, const std::string&) { return DeleteFileA(f.c_str()); }},
        {"the deletion of its other name (a hard link)",
         [](const std::string&, const std::string& d) { return DeleteFileA((d + "\\other.ttf").c_str()); }},
        {"a copy over it", [](const std::string& f, const std::string& d) { return CopyFileA((d + "\\new.ttf").c_str(), f.c_str(), FALSE); }},
    };
    const std::string sans = DejaVuBytes("DejaVuSans.ttf");
    const std::string three = TrueTypeCollection({sans, DejaVuBytes("DejaVuSerif.ttf"), DejaVuBytes("DejaVuSansMono.ttf")});
    for (const CASE& c : cases) {
        // Registered twice, the second time a collection of three: held until all four are withdrawn.
        for (const bool twice : {false, true}) {
            TEMP_FOLDER temp;
            WriteBytes(temp.Path() / "sans.ttf", twice ? three : sans);
            WriteBytes(temp.Path() / "new.ttf", "new");
            ASSERT_EQ(link((temp.Path() / "sans.ttf").c_str(), (temp.Path() / "other.ttf").c_str()), 0);
            const std::string font = LauncherPath(temp.Path() / "sans.ttf"), folder = LauncherPath(temp.Path());
            const int added = twice ? 3 + 3 : 1;
            ASSERT_EQ(AddFontResourceExA(font.c_str(), FR_PRIVATE, nullptr), twice ? 3 : 1) << c.name;
            if (twice) {
                ASSERT_EQ(AddFontResourceExA(font.c_str(), FR_PRIVATE, nullptr), 3) << c.name;
            }
            const TREE before = TreeOf(temp.Path());
            for (int withdrawn = 0; withdrawn < added; ++withdrawn) {
                SetLastError(ERROR_SUCCESS);
                EXPECT_FALSE(c.call(font, folder)) << c.name << ", " << withdrawn << " of " << added << " withdrawn";
                EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << c.name << ", " << withdrawn << " withdrawn";
                EXPECT_EQ(TreeOf(temp.Path()), before) << c.name << ", " << withdrawn << " withdrawn";
                ASSERT_TRUE(RemoveFontResourceExA(font.c_str(), FR_PRIVATE, nullptr)) << c.name;
            }
            EXPECT_TRUE(c.call(font, folder)) << c.name << ": still held after the last withdrawal";
            EXPECT_NE(TreeOf(temp.Path()), before) << c.name;
        }
    }
}

// One file registered twice, under two registrations (two of its names, another
// case, both flags): each holds it, so it stays held after one is withdrawn.
TEST_F(PosixFontsTest, AFileRegisteredTwiceStaysHeldAfterOneWithdrawal) {
    struct CASE {
        const char* name;
        const char* second;  // the second registration's name, in the test's folder
        DWORD secondFlags;
    } const cases[] = {
        {"by another of its names (a hard link)", "other.ttf", FR_PRIVATE},
        {"by another case", "SANS.TTF", FR_PRIVATE},
        {"for the session too", "sans.ttf", 0},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER temp;
        WriteBytes(temp.Path() / "sans.ttf", DejaVuBytes("DejaVuSans.ttf"));
        ASSERT_EQ(link((temp.Path() / "sans.ttf").c_str(), (temp.Path() / "other.ttf").c_str()), 0);
        const std::string font = LauncherPath(temp.Path() / "sans.ttf");
        const std::string second = LauncherPath(temp.Path()) + "\\" + c.second;
        ASSERT_EQ(AddFontResourceExA(font.c_str(), FR_PRIVATE, nullptr), 1) << c.name;
        ASSERT_EQ(AddFontResourceExA(second.c_str(), c.secondFlags, nullptr), 1) << c.name;
        ASSERT_TRUE(RemoveFontResourceExA(font.c_str(), FR_PRIVATE, nullptr)) << c.name;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(DeleteFileA(font.c_str())) << c.name << ": let go with one registration left";
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << c.name;
        ASSERT_TRUE(RemoveFontResourceExA(second.c_str(), c.secondFlags, nullptr)) << c.name;
        EXPECT_TRUE(DeleteFileA(font.c_str())) << c.name;
    }
}

// A file the system rejected as a font is not held, and a move that passes a
// registered file by is not refused.
TEST_F(PosixFontsTest, OnlyARegisteredFileIsHeld) {
    const std::string sans = Make("sans.ttf", DejaVuBytes("DejaVuSans.ttf"));
    const std::string bad = Make("bad.ttf", RandomBytes(4096, 4));
    const std::string other = Make("other.txt", "other");
    ASSERT_EQ(AddFontResourceExA(sans.c_str(), FR_PRIVATE, nullptr), 1);
    ASSERT_EQ(AddFontResourceExA(bad.c_str(), FR_PRIVATE, nullptr), 0);
    EXPECT_TRUE(MoveFileExA(other.c_str(), (other + ".moved").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(DeleteFileA(bad.c_str()));
    EXPECT_FALSE(DeleteFileA(sans.c_str()));
    EXPECT_TRUE(RemoveFontResourceExA(sans.c_str(), FR_PRIVATE, nullptr));
    EXPECT_TRUE(DeleteFileA(sans.c_str()));
}

}  // namespace
