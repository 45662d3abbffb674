// What each part of the launcher's start costs: the parts named in
// BENCH_START_PARTS (comma-separated, of module, locale, descriptor, lock, fonts,
// after), each done by the launcher's own code in the launcher's order, around
// one launch of the host. The lock is the housekeeping lock with the step's guard
// and its look for a whole step left unfinished. bench/run measures each set of parts against the null
// launcher with the locale, adding one part at a time.
#include <string>

#include "core/housekeeping_lock.h"
#include "core/locations.h"
#include "core/own_module_path.h"
#include "core/process_locale.h"
#include "core/restart_marker.h"
#include "core/runtime_host.h"
#include "core/step_lock.h"
#include "fonts/font_list.h"
#include "update/staged_update.h"
#include "update/whole_update.h"
#include "util/byte_buffer.h"
#include "util/links.h"
#include "xml/application_id.h"
#include "xml/xml.h"

namespace {

bool Has(const ANSI_TEXT& parts, const char* part) {
    return ("," + std::string(parts) + ",").find("," + std::string(part) + ",") != std::string::npos;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    HOUSEKEEPING_LOCK housekeeping;
    BYTE_BUFFER buffer;
    XML xml;
    FONT_LIST fonts;
    const ANSI_TEXT parts = ReadEnvironmentVariable(buffer, "BENCH_START_PARTS");
    if (Has(parts, "locale")) ApplyProcessLocale();
    ANSI_TEXT modulePath;
    if (!ReadModulePath(buffer, modulePath)) return 1;
    if (Has(parts, "module") && !NamesTheExecutable(modulePath)) return 1;
    const ANSI_TEXT installFolder = InstallFolderOf(modulePath);
    const ANSI_TEXT appData = ReadEnvironmentVariable(buffer, "AppData");
    UTF8_TEXT id("bench.start-parts");
    if (Has(parts, "descriptor")) id = ReadApplicationId(xml, ApplicationDescriptorPath(installFolder));
    const USER_STORAGE storage = UserStorageOf(appData, id);
    const STAGING staging = StagingOf(storage.applicationDataFolder);
    if (Has(parts, "lock") && housekeeping.Take(id)) {
        const UPDATE_STEP_GUARD step(id);
        const bool reachable = storage.verdict == STORAGE_VERDICT::USABLE && !IsALink(staging.localStore) &&
                               !StagingThroughALink(staging);
        FinishInterruptedStep(DataFolderOf(installFolder), reachable ? &staging : nullptr);
    }
    if (Has(parts, "fonts")) fonts.Load(installFolder + "data\\fonts");
    LaunchAndWait(installFolder + "data\\data.run");
    if (Has(parts, "after") && !IsALink(staging.localStore)) {
        ConsumeRestartMarker(RestartMarkerPath(staging.localStore), buffer);
        const UPDATE_STEP_GUARD step(id);
        fonts.Release();
        StagingFolderStands(staging);
    }
    return 0;
}
