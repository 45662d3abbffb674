#include "core/run_cycle.h"

#include <cstdint>
#include <new>

#include "core/exit_codes.h"
#include "core/housekeeping_lock.h"
#include "core/locations.h"
#include "core/process_locale.h"
#include "core/restart_marker.h"
#include "core/runtime_host.h"
#include "fonts/font_list.h"
#include "platform/platform.h"
#include "update/staged_update.h"
#include "update/target_path.h"
#include "util/byte_buffer.h"
#include "util/text.h"
#include "xml/application_id.h"
#include "xml/xml.h"

namespace {

const std::int32_t kMaxLaunches = 2;

int RunCycle() {
    bool restart = true;
    std::int32_t launches = 0;

    // Declared in the order of creation, so they are released in reverse:
    // the fonts first, then the document, then the buffer and the texts, and
    // last the lock, held for the whole run.
    HOUSEKEEPING_LOCK housekeeping;
    ANSI_TEXT modulePath, installFolder, appDataRoot, applicationId, applicationDataFolder;
    BYTE_BUFFER buffer;
    XML xml;
    FONT_LIST fonts;

    ApplyProcessLocale();
    if (!ReadModulePath(buffer, modulePath)) return EXIT_NO_MODULE_PATH;
    installFolder = InstallFolderOf(modulePath);
    const ANSI_TEXT appData = ReadEnvironmentVariable(buffer, "AppData");
    appDataRoot = appData + "\\";

    const ANSI_TEXT descriptorPath = ApplicationDescriptorPath(installFolder);
    try {
        applicationId = ReadApplicationId(xml, descriptorPath);
    } catch (XML_ERROR* error) {
        delete error;
        MessageBoxA(nullptr, "Corrupt application.", "Error", MB_OK | MB_ICONERROR);
        return EXIT_CORRUPT_APPLICATION;
    } catch (...) {
        MessageBoxA(nullptr, "Corrupt application.", "Error", MB_OK | MB_ICONERROR);
        return EXIT_CORRUPT_APPLICATION;
    }
    applicationDataFolder = appDataRoot + applicationId;
    // Without AppData the per-user storage would be the root of the current drive,
    // where any local user can write; an id that is not one plain name would lead
    // into another application's storage. Either way the launcher uses none.
    const bool hasUserStorage = !appData.empty() && IsUsableApplicationId(applicationId);
    const ANSI_TEXT localStore = applicationDataFolder + "\\Local Store";
    // False while another launcher of this application runs: its host may
    // still be staging, so this one only starts the host, once.
    const bool housekeeper = housekeeping.Take(applicationId);

    fonts.Load(installFolder + "data\\fonts");

    while (restart && launches < kMaxLaunches) {
        ++launches;
        restart = false;
        LaunchAndWait(installFolder + "data\\data.run");
        // Through a link the marker and the staging folder would lie elsewhere:
        // nothing there is read, moved or deleted, and no restart follows.
        if (!hasUserStorage || !housekeeper || IsALink(localStore)) continue;
        restart = ConsumeRestartMarker(localStore + "\\restart", buffer);
        try {
            ApplyStagedUpdate(installFolder, applicationDataFolder, xml);
        } catch (XML_ERROR* error) {
            delete error;
            restart = false;
        } catch (...) {
            restart = false;
        }
    }

    fonts.Release();
    return EXIT_DONE;
}

}  // namespace

int RunLauncher() {
    // Only lack of memory can leave the run cycle early; unwinding still
    // withdraws the fonts.
    try {
        return RunCycle();
    } catch (const std::bad_alloc&) {
        return EXIT_OUT_OF_MEMORY;
    }
}
