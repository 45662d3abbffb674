// The record of the update is flushed to disk before it is renamed into place,
// so a crash or a power cut leaves either the last record or the new one whole.
// Read from the system's call trace (support/call_trace.h), on both builds.
#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "support/call_trace.h"
#include "support/installed_app.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Two steps, each writing the record: each rename of a temporary over
// update.log follows a flush that succeeded, with no other rename between.
TEST(RecordCalls, EachRecordIsFlushedBeforeItsRename) {
    INSTALLED_APP app;
    app.PlanWrite(1, app.StagingFolder() / "a.txt", "a");
    app.PlanWrite(1, app.Manifest(), ManifestOf({"a.txt"}));
    app.PlanWrite(1, app.RestartMarker(), "1");
    app.PlanWrite(2, app.StagingFolder() / "b.txt", "b");
    app.PlanWrite(2, app.Manifest(), ManifestOf({"b.txt"}));

    CALL_TRACE trace({"FlushFileBuffers", "MoveFileExA"});
    DWORD thread = 0;
    EXPECT_EQ(app.Run(&thread), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 2);
    ASSERT_TRUE(ReadBytes(app.LocalStore() / "update.log").has_value());
    const std::vector<SYSTEM_CALL> calls = trace.CallsOf(thread);

    const std::string record = "\\update.log\"";
    std::size_t renames = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].function != "MoveFileExA" || calls[i].arguments.size() < 2 ||
            !EndsWith(calls[i].arguments[1], record))
            continue;
        ++renames;
        EXPECT_TRUE(EndsWith(calls[i].arguments[0], "\\update.log.tmp\"")) << calls[i].arguments[0];
        ASSERT_GT(i, 0u) << "a rename of the record before any flush";
        EXPECT_EQ(calls[i - 1].function, "FlushFileBuffers") << "rename " << renames;
        EXPECT_NE(calls[i - 1].result, "0") << "rename " << renames;
        EXPECT_NE(calls[i - 1].result, "") << "rename " << renames;
    }
    EXPECT_EQ(renames, 2u);
}

}  // namespace
