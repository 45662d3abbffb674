// The launcher's first step: before anything else it asks the C run-time for the
// locale named "rus", read from what the started launcher asked for.
#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "support/installed_app.h"
#include "support/locale_requests.h"

namespace {

TEST(ProcessLocaleAtStartUp, TheLauncherAsksForRusFirst) {
    INSTALLED_APP app;
    std::vector<std::string> names;
    {
        LOCALE_REQUESTS requests;
        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
        names = requests.Names();
    }
    EXPECT_EQ(app.Launches(), 1);
    ASSERT_FALSE(names.empty()) << "the launcher asked for no locale";
    EXPECT_EQ(names.front(), "rus");
}

}  // namespace
