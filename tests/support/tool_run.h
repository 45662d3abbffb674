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

// A file of NEW that launcher-tool lists but cannot copy, for the object's
// life: natively a FIFO (the tool never opens one as a file), on Windows a
// file held open without sharing.
class UNCOPYABLE_FILE {
public:
    explicit UNCOPYABLE_FILE(const fs::path& path);
    ~UNCOPYABLE_FILE();
    UNCOPYABLE_FILE(const UNCOPYABLE_FILE&) = delete;
    UNCOPYABLE_FILE& operator=(const UNCOPYABLE_FILE&) = delete;

private:
    fs::path path_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
};
