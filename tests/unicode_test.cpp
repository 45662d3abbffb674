// Names outside ASCII: the application id and manifest targets arrive as UTF-8
// bytes from the XML and go to the ANSI calls unchanged; under the launcher's
// UTF-8 code page they must name the right files, as they do natively.
#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "support/installed_app.h"

namespace {

TEST(NonAsciiNames, InstallFolderAndIdNameTheRightFiles) {
    INSTALLED_APP app(UniqueName(u8"com.example.\u043F\u0440\u0438\u043B\u043E\u0436\u0435\u043D\u0438\u0435"),
                      u8"\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u0430 \u00FC");
    app.PlanRestart(1);
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));  // the descriptor was found below the install folder
    EXPECT_EQ(app.Launches(), 2);                   // and the marker below the id's own folder
    EXPECT_FALSE(fs::exists(app.RestartMarker()));
    EXPECT_TRUE(fs::is_directory(app.AppDataFolder()));
}

TEST(NonAsciiNames, StagedTargetReachesItsPlace) {
    INSTALLED_APP app(UniqueName(u8"com.example.\u00E9t\u00E9"));
    const std::string folder = u8"\u0434\u0430\u043D\u043D\u044B\u0435";  // "данные"
    const std::string file = u8"\u0444\u0430\u0439\u043B.txt";              // "файл.txt"
    app.PlanWrite(1, app.StagingFolder() / fs::u8path(folder + "$" + file), "new");
    app.PlanWrite(1, app.Manifest(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><update><file target=\"" + folder +
                                         "/" + file + "\"/></update>");
    app.PlanWrite(1, app.RestartMarker(), "1");
    const fs::path destination = app.Data() / fs::u8path(folder) / fs::u8path(file);
    app.PlanRead(2, destination);
    EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.ReadSeen(2, destination), "new");
    EXPECT_EQ(ReadBytes(destination), "new");
    EXPECT_FALSE(fs::exists(app.StagingFolder()));
}

}  // namespace
