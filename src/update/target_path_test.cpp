#include "update/target_path.h"

#include <gtest/gtest.h>

namespace {

TEST(ClimbsToAParent, AnyComponentOfDotsAndBlanksWithTwoDots) {
    struct CASE {
        const char* target;
        bool climbs;
    } const cases[] = {
        {"..", true},
        {"../../x", true},
        {"img/../../x", true},
        {"..\\..\\x", true},
        {"img\\..\\x", true},
        {"a/..", true},
        {"a\\..", true},
        {"a/b/../c", true},
        {"a/..\\b", true},
        {".. /x", true},
        {" ../x", true},
        {". ./x", true},
        {".../x", true},
        {"a/.../b", true},
        {"....", true},
        {"x/.. ", true},
        {"", false},
        {"a.txt", false},
        {"img/b.png", false},
        {"img\\b.png", false},
        {"a$b", false},
        {"..$..$x", false},  // a staged-style name is one component
        {".", false},
        {"./a", false},
        {"a/./b", false},
        {". /a", false},
        {" ", false},
        {"a//b", false},
        {"/a", false},
        {".x", false},
        {"..x", false},
        {"x..", false},
        {"...x/y", false},
        {"a/..b/c", false},
        {".. x", false},
        {"..\t", false},  // a tab is not a blank Windows drops
    };
    for (const CASE& c : cases) EXPECT_EQ(ClimbsToAParent(c.target), c.climbs) << '"' << c.target << '"';
}

}  // namespace
