// A hung window of another program does not stall the start: the font-change
// notices skip it. Under wine only, with a display of the test's own (see
// cmake/wine-run-display.sh.in): without one, no window can exist.
#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "support/font_files.h"
#include "support/installed_app.h"

namespace {

// Far beyond what the two notices may take; only a launcher that waits for
// the hung window to answer gets there.
const DWORD kBound = 60000;

TEST(HungWindow, TheFontNoticesGoOnWithoutIt) {
    INSTALLED_APP app;
    // A registered font, so that both notices go: after the scan and after the withdrawal.
    WriteBytes(app.Data() / "fonts" / "sans.ttf", DejaVuBytes("DejaVuSans.ttf"));
    const fs::path helper = app.Root() / "hung_window.exe";
    fs::copy_file(ProgramFolder() / "hung_window.exe", helper);

    RUNNING_PROGRAM hung(helper);
    ASSERT_TRUE(PollUntil(kBound, [&] { return fs::exists(app.Root() / "hung_window.ready") || hung.Wait(0); }));
    ASSERT_FALSE(hung.Wait(0)) << "the helper made no window (exit " << *hung.Wait(0) << "): is there a display?";
    ASSERT_NE(FindWindowA("LauncherTestHungWindow", nullptr), nullptr);

    RUNNING_PROGRAM launcher = app.Start();
    const std::optional<DWORD> exitCode = launcher.Wait(kBound);
    WriteBytes(app.Root() / "hung_window.stop", "");
    EXPECT_EQ(hung.Wait(kBound), 0u);

    ASSERT_TRUE(exitCode) << "the launcher is still waiting for the hung window";
    EXPECT_EQ(*exitCode, ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 1);
}

}  // namespace
