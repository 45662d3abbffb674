// Running the built launcher-tool with arguments, as a user would from a shell.
#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"

struct TOOL_RUN {
    DWORD exitCode = 0;
    std::string out;  // standard output, line ends as "\n"
    std::string err;  // standard error, the same
};

// Runs launcher-tool of this build with arguments (paths in the system's own
// form) and gives its exit code and what it wrote.
TOOL_RUN RunTool(const std::vector<std::string>& arguments);

// A path as the tool takes it on this system.
std::string ToolArgument(const fs::path& path);
