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
    struct CASE {
        std::vector<std::string> words;
        const char* notUnderstood;
        bool toolsUsage;  // the whole tool's usage, which lists --version; else the command's
    } const cases[] = {
        {{"--version", "inspect"}, "inspect", true},
        {{"inspect", "--version"}, "--version", false},
        {{"-version"}, "-version", true},
        {{"--Version"}, "--Version", true},
    };
    for (const CASE& c : cases) {
        const TOOL_RUN run = RunTool(c.words);
        EXPECT_EQ(run.exitCode, 2u) << c.words[0];
        EXPECT_EQ(run.out, "") << c.words[0];
        EXPECT_NE(run.err.find(std::string("not understood: ") + c.notUnderstood + "\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("launcher-tool --version") != std::string::npos, c.toolsUsage) << run.err;
    }
}

}  // namespace
