// inspect over an install folder whose name ends in a character whose second
// byte is "\" on code page 932 (ソ 83 5C, 表 95 5C, 能 94 5C, 十 8F 5C): it reads
// that folder's own data, never the sibling "<name>data" a byte search would
// name. Under wine the tool runs on UTF-8, where no byte hides a "\".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/code_page.h"
#include "support/installed_app.h"
#include "support/tool_run.h"

namespace {

using JSON = nlohmann::json;

TEST(InspectOnJapanese, AnInstallFolderEndingInASecondByteBackslashReadsItsOwnData) {
    if (kOnWindows) GTEST_SKIP() << "the tool runs on UTF-8 under wine";
    for (const std::string ending : {"\xE3\x82\xBD", "\xE8\xA1\xA8", "\xE8\x83\xBD", "\xE5\x8D\x81"}) {
        const std::string installName = "app" + ending;
        INSTALLED_APP app(UniqueName("own"), installName);
        // The decoy a byte search would reach: "<install>data\META-INF\...".
        const fs::path decoy = app.Install().parent_path() / fs::u8path(installName + "data");
        WriteBytes(decoy / "META-INF" / "AIR" / "application.xml",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><application><id>decoy</id></application>");
        WriteBytes(decoy / "data.run", "decoy");
        const ON_CODE_PAGE on(CODE_PAGE::JAPANESE, app);
        const TOOL_RUN run =
            RunTool({"inspect", ToolArgument(app.Install()), "--appdata", ToolArgument(app.AppDataRoot()), "--json"});
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const JSON json = JSON::parse(run.out);
        EXPECT_EQ(json["applicationId"], app.Id()) << installName;
        EXPECT_EQ(json["host"], "starts") << installName;
        RemoveTreeForcibly(decoy);
    }
}

}  // namespace
