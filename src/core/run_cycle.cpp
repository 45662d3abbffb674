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
#include "core/step_lock.h"
#include "fonts/font_list.h"
#include "platform/platform.h"
#include "update/staged_update.h"
#include "update/target_path.h"
#include "update/update_record.h"
#include "update/whole_update.h"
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
    // last the locks, held for the whole run.
    HOUSEKEEPING_LOCK housekeeping;
    RUNNING_HOST runningHost;  // for a launcher that is not the housekeeper
    ANSI_TEXT modulePath, installFolder;
    UTF8_TEXT applicationId;  // as the descriptor gives it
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
    // A whole update a launcher was cut short in is finished or undone before
    // any host starts, under the guard of the update step: no host starts on a
    // mix of two releases.
    const bool stagingReachable = hasUserStorage && !IsALink(localStore) && !StagingThroughALink(staging);
    const auto finishInterrupted = [&] {
        return FinishInterruptedStep(DataFolderOf(installFolder), stagingReachable ? &staging : nullptr);
    };
    if (housekeeper) {
        const UPDATE_STEP_GUARD step(applicationId);
        if (finishInterrupted() == INTERRUPTED_STEP::STUCK) return EXIT_UPDATE_STUCK;
    } else {
        // Its fonts and its host wait for a step under way to end (bounded), and
        // count as running from then on, so that no step moves files under them.
        // Holding the step mutex, it finds no step under way: a whole step left
        // now was cut short (its launcher died) or could not be put back, and is
        // put right before this host starts on it.
        const bool noStep = runningHost.Wait(applicationId);
        if (noStep && finishInterrupted() == INTERRUPTED_STEP::STUCK) return EXIT_UPDATE_STUCK;
        runningHost.Count(applicationId);
    }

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
        // No other launcher of this application starts its host from here to the
        // fonts' registration after the step (the end of this pass).
        const UPDATE_STEP_GUARD step(applicationId);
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
        // Another launcher's host may be reading the tree: the whole staged update
        // waits for a later step, and a restart runs the release that stands.
        if (step.OtherHostsRun()) {
            record.Begin(kNoMode);
            record.HeldBack("another-launcher", ERROR_SUCCESS, UTF8_TEXT());
        } else {
            try {
                ApplyStagedUpdate(installFolder, storage.applicationDataFolder, xml, record);
            } catch (XML_ERROR* error) {
                delete error;
                restart = false;
            } catch (...) {
                restart = false;
            }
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
