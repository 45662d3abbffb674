/*
 * Runs awkward ids through the mutex naming and checks that each name is well formed, repeatable
 * and unshared.
 */
#include "core/housekeeping_lock.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(HousekeepingLock, EveryIdGetsAValidNameOfItsOwn) {
    const std::string longId(1000, 'x');
    // Paired below with a copy one byte longer, so a hash that ignored the tail would collide.
    const std::vector<std::string> ids = {"", "com.example.app", "com.example.App", "a\\b", "a/b", "a$b",
                                          "\xc3\xa9t\xc3\xa9", longId, longId + "y"};
    std::set<std::string> names;
    for (const std::string& id : ids) {
        const std::string name = HousekeepingMutexName(id);
        EXPECT_EQ(name, HousekeepingMutexName(id)) << id;
        // In the session's namespace; below it no backslash, and far below MAX_PATH.
        ASSERT_EQ(name.rfind("Local\\", 0), 0u) << name;
        EXPECT_EQ(name.find('\\', 6), std::string::npos) << name;
        // 28 bytes of prefix and 16 hex digits make 44, whatever the id's length.
        EXPECT_LT(name.size(), 64u) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), ids.size());
}

}  // namespace
