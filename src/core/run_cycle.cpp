#include "core/run_cycle.h"

#include <cstdint>
#include <new>

#include "core/exit_codes.h"
#include "core/housekeeping_lock.h"
#include "core/locations.h"
#include "core/own_module_path.h"
#include "core/process_locale.h"
#include "core/restart_marker.h"
#include "core/runtime_host.h"
#include "core/short_paths.h"
#include "fonts/font_list.h"
#include "platform/platform.h"
#include "update/staged_update.h"
#include "update/target_path.h"
#include "update/update_record.h"
#include "util/byte_buffer.h"
#include "util/text.h"
#include "xml/application_id.h"
#include "xml/xml.h"

namespace {

const std::int32_t kMaxLaunches = 2;

// Said rather than starting nothing and saying nothing: no wait or retry gives
// such a folder another name.
int UnusableFolderName() {
    MessageBoxA(nullptr, kUnusableFolderName, "Error", MB_OK | MB_ICONERROR);
    return EXIT_UNUSABLE_FOLDER_NAME;
}

int RunCycle() {
    bool restart = true;
    std::int32_t launches = 0;

    // Declared in the order of creation, so they are released in reverse:
    // the fonts first, then the document, then the buffer and the texts, and
    // last the lock, held for the whole run.
    HOUSEKEEPING_LOCK housekeeping;
    ANSI_TEXT modulePath, installFolder, applicationId;
    USER_STORAGE storage;
    BYTE_BUFFER buffer;
    UPDATE_RECORD record;  // of every step of the run
    XML xml;
    FONT_LIST fonts;

    ApplyProcessLocale();
    if (!ReadModulePath(buffer, modulePath)) return EXIT_NO_MODULE_PATH;
    // A path the code page could not hold names another folder, or none, whose
    // host, descriptor, fonts and update are not this launcher's: it is reached
    // by its short name, or nothing is started or touched.
    if (!NamesTheExecutable(modulePath) && !ShortModulePath(modulePath)) return UnusableFolderName();
    installFolder = InstallFolderOf(modulePath);
    ANSI_TEXT appData;
    std::string appDataWide;
    if (!ReadAppData(appData, appDataWide)) return UnusableFolderName();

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
    storage = UserStorageOf(appData, applicationId);
    if (!ReachIdFolder(storage, appDataWide, applicationId)) return UnusableFolderName();
    const bool hasUserStorage = storage.verdict == STORAGE_VERDICT::USABLE;
    const STAGING staging = StagingOf(storage.applicationDataFolder);
    const ANSI_TEXT& localStore = staging.localStore;
    // False while another launcher of this application runs: its host may
    // still be staging, so this one only starts the host, once.
    const bool housekeeper = housekeeping.Take(applicationId);

    const ANSI_TEXT fontsFolder = installFolder + "data\\fonts";
    fonts.Load(fontsFolder);

    while (restart && launches < kMaxLaunches) {
        ++launches;
        restart = false;
        LaunchAndWait(installFolder + "data\\data.run");
        // Through a link the marker and the staging folder would lie elsewhere:
        // nothing there is read, moved or deleted, and no restart follows.
        if (!hasUserStorage || !housekeeper || IsALink(localStore)) continue;
        restart = ConsumeRestartMarker(RestartMarkerPath(localStore), buffer);
        // An update may replace a font file, which cannot be while it is
        // registered: the fonts are withdrawn before the step (with nothing
        // staged, no second launch follows, so this is the run's one withdrawal,
        // made early), and the folder is registered again, with what the update
        // brought, for a second launch.
        fonts.Release();
        // Nothing staged: the step could only find no manifest, and no restart follows.
        if (!StagingFolderStands(staging)) {
            restart = false;
            continue;
        }
        const std::size_t steps = record.Steps();
        try {
            ApplyStagedUpdate(installFolder, storage.applicationDataFolder, xml, record);
        } catch (XML_ERROR* error) {
            delete error;
            restart = false;
        } catch (...) {
            restart = false;
        }
        // The whole run's record, written after each step that loaded a manifest
        // (so one cut short later still tells of this one); the step's closing
        // line says whether the host really starts again.
        if (record.Steps() > steps) WriteUpdateRecord(localStore, record, restart && launches < kMaxLaunches);
        if (restart && launches < kMaxLaunches) fonts.Load(fontsFolder);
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
