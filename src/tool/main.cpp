// launcher-tool: for the people who ship updates. make-update builds a staged
// update from two releases; inspect tells what the launcher would do at its
// next start. Both apply the launcher's own rules, from its own code.
#include <cstdio>
#include <cstring>

#include "core/locations.h"
#include "platform/platform.h"
#include "tool/inspection.h"
#include "tool/inspection_report.h"
#include "tool/make_update.h"
#include "tool/tool_text.h"
#include "util/byte_buffer.h"

namespace {

const char kUsage[] =
    "usage: launcher-tool make-update OLD NEW OUT\n"
    "       launcher-tool inspect INSTALL [--appdata DIR] [--json]\n"
    "       launcher-tool --version\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return TOOL_USAGE;
}

int InspectCommand(int count, char** arguments) {
    const char* install = nullptr;
    const char* appDataArgument = nullptr;
    bool json = false;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(arguments[i], "--json") == 0) json = true;
        else if (std::strcmp(arguments[i], "--appdata") == 0 && i + 1 < count) appDataArgument = arguments[++i];
        else if (install == nullptr && arguments[i][0] != '-') install = arguments[i];
        else return Usage();
    }
    if (install == nullptr) return Usage();
    const ANSI_TEXT installFolder = FolderArgument(install);
    const DWORD attributes = installFolder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(installFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        Complain(ANSI_TEXT("refused: INSTALL is not a folder: ") + install);
        return TOOL_REFUSED;
    }
    BYTE_BUFFER buffer;
    // Without --appdata, the value the launcher itself would read.
    ANSI_TEXT appData = ReadEnvironmentVariable(buffer, "AppData");
    if (appDataArgument != nullptr) {
        appData = FolderArgument(appDataArgument);
        if (appData.empty()) {
            Complain(ANSI_TEXT("refused: --appdata has no Windows form: ") + appDataArgument);
            return TOOL_REFUSED;
        }
    }
    const INSPECTION inspection = Inspect(installFolder.back() == '\\' ? installFolder : installFolder + "\\", appData);
    std::fputs((json ? JsonReport(inspection) : PlainReport(inspection)).c_str(), stdout);
    return TOOL_DONE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "make-update") == 0 && argc == 5) return MakeUpdate(argv[2], argv[3], argv[4]);
    if (argc >= 2 && std::strcmp(argv[1], "inspect") == 0) return InspectCommand(argc - 2, argv + 2);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("launcher-tool " LAUNCHER_VERSION "\n", stdout);
        return TOOL_DONE;
    }
    return Usage();
}
