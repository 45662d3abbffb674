// launcher-tool --version: the project's version, the one the release archive
// is named after and the version record defaults to.
#include <gtest/gtest.h>

#include "support/tool_run.h"

namespace {

TEST(ToolVersion, PrintsTheProjectVersionAlone) {
    const TOOL_RUN run = RunTool({"--version"});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, std::string("launcher-tool ") + LAUNCHER_TEST_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

TEST(ToolVersion, IsACommandOfItsOwnAndListedInTheUsage) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--version", "inspect"}, {"inspect", "--version"}, {"-version"}, {"--Version"}}) {
        const TOOL_RUN run = RunTool(words);
        EXPECT_EQ(run.exitCode, 2u) << words[0];
        EXPECT_EQ(run.out, "") << words[0];
        EXPECT_NE(run.err.find("launcher-tool --version"), std::string::npos) << run.err;
    }
}

}  // namespace
