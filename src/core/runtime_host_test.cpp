#include "core/runtime_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "support/short_name_stand_in.h"
#include "support/test_support.h"

namespace {

// A fresh folder in the system's temporary one under a name that is its own
// short name (8.3: "ST" and six hex digits). Wine's short name for a long name
// is a hash of 15 bits, and the temporary folder holds many other runs'
// folders: where two share one, GetShortPathNameA walks into the other and
// fails. The hosts below it are removed deepest first by the plain calls, which
// under wine take paths past 260 characters that a listing does not reach.
class SHORT_NAMED_FOLDER {
public:
    SHORT_NAMED_FOLDER() {
        std::mt19937 generator{std::random_device{}()};
        char name[16];
        do std::snprintf(name, sizeof name, "ST%06X", static_cast<unsigned>(generator() & 0xFFFFFF));
        while (!fs::create_directory(fs::temp_directory_path() / name));
        path_ = fs::temp_directory_path() / name;
    }
    ~SHORT_NAMED_FOLDER() {
        std::error_code ignored;
        for (auto made = made_.rbegin(); made != made_.rend(); ++made) fs::remove(*made, ignored);
        RemoveTreeForcibly(path_);
    }
    SHORT_NAMED_FOLDER(const SHORT_NAMED_FOLDER&) = delete;
    SHORT_NAMED_FOLDER& operator=(const SHORT_NAMED_FOLDER&) = delete;
    const fs::path& Path() const { return path_; }
    // Writes a host at path, below Path(), noting what it makes.
    void WriteHost(const fs::path& host) {
        for (fs::path folder = host.parent_path(); folder != path_; folder = folder.parent_path())
            made_.insert(made_.begin(), folder);
        WriteBytes(host, "host");
        made_.push_back(host);
    }

private:
    fs::path path_;
    std::vector<fs::path> made_;
};

// CreateProcessA starts no program by a name of 260 characters or more: a host
// that deep is started by the short names of its folders. Wine keeps short names
// as Windows does on NTFS; the POSIX layer's file systems keep none.
TEST(StartablePath, AHostBeyondMaxPathGoesByItsShortName) {
    SHORT_NAMED_FOLDER temp;
    const std::string component(90, 'x');
    const fs::path host = temp.Path() / component / component / component / "data" / "data.run";
    temp.WriteHost(host);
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

// The path is cut only where a component ends: the longest folder at its front
// of at most 259 characters goes by its short names, the rest as it stands, so
// no name is ever cut in two. Natively a stand-in gives the short names.
TEST(StartablePath, CutsOnlyWhereAComponentEnds) {
    struct CASE {
        const char* name;
        // Where the "\\" after the first folder below the temporary one stands; 0:
        // that folder's name is as long as a name may be, 255, so that no folder
        // below the temporary one fits even once it goes by its short name.
        std::size_t firstEnd;
        std::size_t secondEnd;  // the same for the second folder (after the first, for 0); "data.run" follows it
        int cut;  // at the end of the first folder (1), the second (2), the temporary one (0); -1: none
    } const cases[] = {
        {"the 259th character inside a name", 200, 300, 1},
        {"the 259th character the last of a name", 259, 300, 1},
        {"the 259th character a backslash", 258, 300, 1},
        {"the 260th character the last of a name", 200, 260, 1},
        {"a second folder whose name ends at the 259th character", 200, 259, 2},
        {"a path of 260 characters", 200, 251, 2},
        {"a path of 259 characters", 200, 250, -1},
        {"no folder within 259 characters below the temporary one", 0, 20, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        SHORT_NAMED_FOLDER temp;
        const ANSI_TEXT base = LauncherPath(temp.Path());
        const std::size_t firstEnd = c.firstEnd != 0 ? c.firstEnd : base.size() + 256;
        const std::size_t secondEnd = c.firstEnd != 0 ? c.secondEnd : firstEnd + c.secondEnd;
        ASSERT_LT(base.size() + 1, firstEnd);
        const std::string first(firstEnd - base.size() - 1, 'f'), second(secondEnd - firstEnd - 1, 's');
        ASSERT_LE(first.size(), 255u);
        ASSERT_LE(second.size(), 255u);
        const fs::path host = temp.Path() / first / second / "data.run";
        temp.WriteHost(host);
        const ANSI_TEXT path = LauncherPath(host);
        ASSERT_EQ(path.size(), secondEnd + 9);
        ASSERT_EQ(path[firstEnd], '\\');
        ASSERT_EQ(path[secondEnd], '\\');

        const std::size_t cut = c.cut == 0 ? base.size() : c.cut == 1 ? firstEnd : secondEnd;
        const std::string expected = c.cut < 0 ? std::string(path) : ShortFormOf(path.substr(0, cut)) + path.substr(cut);
        SHORT_NAME_STAND_IN shortNames;
        const ANSI_TEXT startable = StartablePath(path);
        EXPECT_EQ(std::string(startable), expected);
        if (!kOnWindows) {
            ASSERT_EQ(shortNames.Calls().empty(), c.cut < 0);
            if (c.cut >= 0) {
                EXPECT_EQ(shortNames.Calls()[0], path.substr(0, cut));
            }
        }
        if (c.cut > 0) {
            EXPECT_LE(startable.size(), 259u) << startable;
        }
        if (kOnWindows && startable.size() <= 259) {
            EXPECT_EQ(ReadBytes(fs::u8path(RuntimePath(startable.c_str()))), "host") << startable;
        }
    }
}

// On a double-byte code page a "\\" may be a character's second byte (ソ is 83 5C
// in 932): the front cut for the short names falls only at a backslash of its
// own, never inside a character. A second folder of ソ spans the 259th byte;
// read byte by byte, the cut would fall in it, at a path that names nothing.
class StartablePathOnCodePage : public ::testing::TestWithParam<UINT> {};
TEST_P(StartablePathOnCodePage, CutsAtABackslashOfItsOwn) {
    if (GetACP() != GetParam()) GTEST_SKIP() << "runs on code page " << GetParam() << ", given to the tests named */Japanese";
    SHORT_NAMED_FOLDER temp;
    const ANSI_TEXT base = LauncherPath(temp.Path());
    const std::size_t firstEnd = 200;
    ASSERT_LT(base.size() + 1, firstEnd);
    const std::string first(firstEnd - base.size() - 1, 'f');
    std::string second;
    for (int i = 0; i < 40; ++i) second += "\xE3\x82\xBD";  // ソ, in UTF-8 on disk
    const fs::path host = temp.Path() / first / fs::u8path(second) / "data.run";
    temp.WriteHost(host);
    // In the code page's bytes, as the launcher has its module path.
    std::string ansiSecond;
    for (int i = 0; i < 40; ++i) ansiSecond += "\x83\x5C";
    const ANSI_TEXT path = LauncherPath(temp.Path() / first) + "\\" + ansiSecond + "\\data.run";
    ASSERT_EQ(path.size(), firstEnd + 1 + 80 + 9);
    ASSERT_EQ(path[firstEnd], '\\');
    ASSERT_EQ(path[258], '\\') << "a trail byte at the 259th: where a byte-wise cut would fall";

    SHORT_NAME_STAND_IN shortNames;
    const ANSI_TEXT startable = StartablePath(path);
    EXPECT_EQ(std::string(startable), ShortFormOf(path.substr(0, firstEnd)) + path.substr(firstEnd));
    if (!kOnWindows) {
        ASSERT_FALSE(shortNames.Calls().empty());
        EXPECT_EQ(shortNames.Calls()[0], path.substr(0, firstEnd));
    }
}
INSTANTIATE_TEST_SUITE_P(DoubleByte, StartablePathOnCodePage, ::testing::Values(932u),
                         [](const ::testing::TestParamInfo<UINT>&) { return std::string("Japanese"); });

}  // namespace
