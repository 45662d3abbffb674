// Slow windows of another program do not stall the start: the font-change
// notices wait for no window. Under wine only, with a display of the test's own
// (see cmake/wine-run-display.sh.in): without one, no window can exist.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>

#include "core/exit_codes.h"
#include "support/font_files.h"
#include "support/installed_app.h"

namespace {

// Far beyond what a run may take; only a launcher that waits for a window
// that never answers gets there.
const DWORD kBound = 60000;
// How often the busy windows' thread reads its messages (tests/host/hung_window.cpp).
// A notice that waited for any of them would hold the launcher up until that
// thread's next read, or for as long as a timeout allowed.
const long long kBusyPeriodMs = 4500;

struct TIMED_RUN {
    std::optional<DWORD> exitCode;  // nothing while the launcher still runs
    long long hostStartMs = -1;     // from the launcher's start to its host's; -1 when it never started
    long long endMs = -1;           // from the launcher's start to its end
};

// Runs the launcher of a fresh install with one font, so that both notices go:
// after the scan, before the host starts, and after the withdrawal, before the end.
TIMED_RUN RunWithAFont() {
    INSTALLED_APP app;
    WriteBytes(app.Data() / "fonts" / "sans.ttf", DejaVuBytes("DejaVuSans.ttf"));
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    TIMED_RUN run;
    RUNNING_PROGRAM launcher = app.Start();
    if (PollUntil(kBound, [&] { return app.Launches() > 0 || launcher.Wait(0); }) && app.Launches() > 0)
        run.hostStartMs = since();
    run.exitCode = launcher.Wait(kBound);
    if (run.exitCode) run.endMs = since();
    EXPECT_EQ(app.Launches(), 1);
    return run;
}

std::ostream& operator<<(std::ostream& out, const TIMED_RUN& run) {
    return out << "host started after " << run.hostStartMs << " ms, launcher ended after " << run.endMs << " ms";
}

// The helper program started with arguments, in a folder of its own.
RUNNING_PROGRAM StartHelper(const fs::path& helper, const std::string& arguments) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    const std::string path = LauncherPath(helper).c_str();
    std::string commandLine = "\"" + path + "\" " + arguments;
    if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        throw std::runtime_error("cannot start " + helper.string());
    return RUNNING_PROGRAM(started);
}

TEST(HungWindow, TheFontNoticesWaitForNoWindow) {
    // The first program on the display starts wine's desktop: not part of any figure.
    RunWithAFont();
    const TIMED_RUN alone = RunWithAFont();
    ASSERT_TRUE(alone.exitCode && alone.hostStartMs >= 0) << alone;
    std::cout << "no windows: " << alone << std::endl;

    struct CASE {
        const char* name;
        const char* arguments;  // of the helper
        int windows;
    } const cases[] = {
        {"one window that never answers", "", 1},
        {"ten busy windows, answering every 4.5 s", "busy 10", 10},
    };
    for (const CASE& c : cases) {
        TEMP_FOLDER folder;
        const fs::path helper = folder.Path() / "hung_window.exe";
        fs::copy_file(ProgramFolder() / "hung_window.exe", helper);
        RUNNING_PROGRAM windows = StartHelper(helper, c.arguments);
        ASSERT_TRUE(PollUntil(kBound, [&] { return fs::exists(folder.Path() / "hung_window.ready") || windows.Wait(0); }))
            << c.name;
        ASSERT_FALSE(windows.Wait(0)) << c.name << ": the helper made no window (exit " << *windows.Wait(0)
                                      << "): is there a display?";
        ASSERT_NE(FindWindowA("LauncherTestHungWindow", nullptr), nullptr) << c.name;

        const TIMED_RUN run = RunWithAFont();
        WriteBytes(folder.Path() / "hung_window.stop", "");
        EXPECT_EQ(windows.Wait(kBound), 0u) << c.name;
        std::cout << c.name << ": " << run << std::endl;

        ASSERT_TRUE(run.exitCode) << c.name << ": the launcher is still waiting for a window";
        EXPECT_EQ(*run.exitCode, ExitStatusOf(EXIT_DONE)) << c.name;
        // As soon as without the windows, well inside one period of the busy
        // thread: a notice that waited for any window would take that long.
        EXPECT_LT(run.hostStartMs, alone.hostStartMs + kBusyPeriodMs) << c.name << ": " << run << "; alone: " << alone;
        EXPECT_LT(run.endMs - run.hostStartMs, alone.endMs - alone.hostStartMs + kBusyPeriodMs)
            << c.name << ": " << run << "; alone: " << alone;
        // Waiting for none, the notices still reach every window: the one after
        // the scan and the one after the withdrawal, read whenever it reads.
        std::ifstream notices(folder.Path() / "hung_window.notices");
        std::vector<int> counts;
        for (int count; notices >> count;) counts.push_back(count);
        EXPECT_EQ(counts, std::vector<int>(static_cast<std::size_t>(c.windows), 2)) << c.name;
    }
}

}  // namespace
