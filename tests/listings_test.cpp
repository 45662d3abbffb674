// Every folder listing the launcher starts, it ends: on Windows a listing left
// open on a folder keeps that folder from being removed. Read from the system's
// call trace (support/call_trace.h), on both builds.
#include <gtest/gtest.h>

#include <set>

#include "core/exit_codes.h"
#include "support/call_trace.h"
#include "support/installed_app.h"

namespace {

const std::vector<std::string> kListingCalls = {"FindFirstFileA", "FindNextFileA", "FindClose"};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

// The font scan and two update steps, each removing a staging folder with
// nested, empty and read-only folders and files left in it.
TEST(Listings, EveryListingTheLauncherStartsItEnds) {
    INSTALLED_APP app;
    WriteBytes(app.Data() / "fonts" / "a.ttf", "not a font");
    WriteBytes(app.Data() / "fonts" / "b.ttf", "nor this");
    fs::create_directories(app.Data() / "fonts" / "folder.ttf");
    WriteBytes(app.StagingFolder() / "deep" / "er" / "left.bin", "left");
    WriteBytes(app.StagingFolder() / "deep" / "beside.bin", "beside");
    fs::create_directories(app.StagingFolder() / "empty");
    WriteBytes(app.StagingFolder() / "locked" / "read-only.bin", "ro");
    MakeReadOnly(app.StagingFolder() / "locked" / "read-only.bin", true);
    MakeReadOnly(app.StagingFolder() / "locked", true);
    app.PlanWrite(1, app.StagingFolder() / "a.txt", "a");
    app.PlanWrite(1, app.StagingFolder() / "img$b.png", "b");
    app.PlanWrite(1, app.Manifest(), ManifestOf({"a.txt", "img/b.png"}));
    app.PlanWrite(1, app.RestartMarker(), "1");
    app.PlanWrite(2, app.StagingFolder() / "c.txt", "c");
    app.PlanWrite(2, app.StagingFolder() / "more" / "x", "x");
    app.PlanWrite(2, app.Manifest(), ManifestOf({"c.txt"}));
    app.PlanWrite(2, app.RestartMarker(), "1");

    CALL_TRACE trace(kListingCalls);
    DWORD thread = 0;
    EXPECT_EQ(app.Run(&thread), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);
    EXPECT_EQ(ReadBytes(app.Data() / "c.txt"), "c");
    EXPECT_FALSE(fs::exists(app.StagingFolder()));
    const std::vector<SYSTEM_CALL> calls = trace.CallsOf(thread);

    // The trace holds the listings in question: else finding no fault proves nothing.
    std::set<std::string> listed;
    for (const SYSTEM_CALL& call : calls)
        if (call.function == "FindFirstFileA" && !call.arguments.empty() && call.result != "0xffffffffffffffff")
            listed.insert(call.arguments[0]);
    const auto pattern = [](const fs::path& folder, const char* mask) {
        return "\"" + std::string(LauncherPath(folder)) + "\\" + mask + "\"";
    };
    // The staging folder is removed by the plain form of its paths: within the
    // ANSI calls' limit and of names the system reads as they stand, the
    // verbatim one would only push paths nearer the limit.
    for (const std::string& expected :
         {pattern(app.Data() / "fonts", "*.ttf"), pattern(app.StagingFolder(), "*.*"),
          pattern(app.StagingFolder() / "deep" / "er", "*.*"), pattern(app.StagingFolder() / "locked", "*.*"),
          pattern(app.StagingFolder() / "more", "*.*")})
        EXPECT_EQ(listed.count(expected), 1u) << expected << " not listed; listed:" << Joined({listed.begin(), listed.end()});

    EXPECT_EQ(ListingFaults(calls), std::vector<std::string>{});
}

// The pairing itself, on calls as the trace reader gives them.
TEST(CallTrace, ListingFaultsPairEachListingWithOneClose) {
    const auto first = [](const char* pattern, const char* handle) {
        return SYSTEM_CALL{"FindFirstFileA", {std::string("\"") + pattern + "\"", "0x21f8e0"}, handle};
    };
    const auto next = [](const char* handle) { return SYSTEM_CALL{"FindNextFileA", {handle, "0x21f8e0"}, "0x0"}; };
    const auto close = [](const char* handle) { return SYSTEM_CALL{"FindClose", {handle}, "0x1"}; };
    const char* const invalid = "0xffffffffffffffff";
    struct CASE {
        const char* name;
        std::vector<SYSTEM_CALL> calls;
        std::vector<std::string> faults;
    } const cases[] = {
        {"nested listings, each closed; a handle given again after its close",
         {first("d\\*.*", "0x10"), first("d\\s\\*.*", "0x20"), next("0x20"), close("0x20"), next("0x10"),
          close("0x10"), first("e\\*.*", "0x10"), close("0x10")},
         {}},
        {"a listing that could not start needs no close", {first("m\\*.*", invalid)}, {}},
        {"a listing never closed", {first("d\\*.*", "0x10"), first("d\\s\\*.*", "0x20"), close("0x10")},
         {"FindFirstFileA(\"d\\s\\*.*\") = 0x20 never closed"}},
        {"a listing closed twice", {first("d\\*.*", "0x10"), close("0x10"), close("0x10")},
         {"FindClose(0x10) on no open listing"}},
        {"a listing read after its close", {first("d\\*.*", "0x10"), close("0x10"), next("0x10")},
         {"FindNextFileA(0x10) on no open listing"}},
        {"the invalid handle closed", {first("m\\*.*", invalid), close(invalid)},
         {std::string("FindClose(") + invalid + ") on no open listing"}},
        {"a result the trace does not show", {SYSTEM_CALL{"FindFirstFileA", {"\"d\\*.*\"", "0x1"}, ""}},
         {"FindFirstFileA(\"d\\*.*\") returned nothing the trace shows"}},
    };
    for (const CASE& c : cases) EXPECT_EQ(ListingFaults(c.calls), c.faults) << c.name;
}

}  // namespace
