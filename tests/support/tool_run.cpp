#include "support/tool_run.h"

#include <algorithm>

// Started by the half of this file that suits the system (tool_run_posix.cpp,
// tool_run_windows.cpp), with standard output and error sent to the two files.
DWORD StartAndWait(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& out,
                   const fs::path& err);

namespace {

std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

}  // namespace

std::string ToolArgument(const fs::path& path) { return path.u8string(); }

TOOL_RUN RunTool(const std::vector<std::string>& arguments) {
    TEMP_FOLDER captured;
    TOOL_RUN run;
    run.exitCode = StartAndWait(ProgramFolder() / (std::string("launcher-tool") + kExeSuffix), arguments,
                                captured.Path() / "out.txt", captured.Path() / "err.txt");
    run.out = WithoutCarriageReturns(ReadBytes(captured.Path() / "out.txt").value_or(""));
    run.err = WithoutCarriageReturns(ReadBytes(captured.Path() / "err.txt").value_or(""));
    return run;
}
