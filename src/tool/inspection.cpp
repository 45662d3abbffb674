#include "tool/inspection.h"

#include <set>

#include "fonts/font_scan.h"
#include "platform/platform.h"
#include "tool/tool_text.h"
#include "update/staged_update.h"
#include "update/target_path.h"
#include "util/byte_buffer.h"
#include "xml/application_id.h"
#include "xml/xml.h"

namespace {

// Whether another program holds the file open without sharing, so that the
// move over it would fail: the probe asks for what a move needs and shares
// nothing, and writes nothing.
bool HeldOpen(const ANSI_TEXT& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

void InspectEntries(INSPECTION& inspection, const STAGING& staging, const XML& manifest) {
    const ANSI_TEXT dataFolder = DataFolderOf(inspection.installFolder);
    DATA_WAYS ways(dataFolder);
    // The staged files earlier entries move away: a later entry naming one again finds nothing.
    std::set<ANSI_TEXT> moved;
    for (pugi::xml_node node = FirstManifestEntry(manifest); node; node = node.next_sibling()) {
        const STAGED_ENTRY entry =
            StagedEntryOf(staging.folder, dataFolder, ANSI_TEXT(node.attribute("target").value()));
        ENTRY_PLAN plan = JudgeUpFront(ways, entry);
        if (plan.verdict == ENTRY_VERDICT::MOVE && !moved.insert(entry.source).second)
            plan.verdict = ENTRY_VERDICT::STAGED_FILE_MISSING;
        INSPECTED_ENTRY inspected;
        inspected.target = entry.target;
        inspected.verdict = plan.verdict;
        inspected.destination = entry.destination;
        inspected.makesFolders = plan.makeFolders;
        const bool stands = plan.destinationAttributes != INVALID_FILE_ATTRIBUTES;
        inspected.readOnly = stands && (plan.destinationAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        inspected.inUse = stands && plan.verdict == ENTRY_VERDICT::MOVE && !inspected.readOnly &&
                          HeldOpen(entry.destination);
        inspection.entries.push_back(inspected);
    }
}

}  // namespace

const char* ManifestVerdictName(MANIFEST_VERDICT verdict) {
    switch (verdict) {
    case MANIFEST_VERDICT::NO_USER_STORAGE: return "no-user-storage";
    case MANIFEST_VERDICT::THROUGH_A_LINK: return "through-a-link";
    case MANIFEST_VERDICT::NONE: return "none";
    case MANIFEST_VERDICT::DOES_NOT_LOAD: return "does-not-load";
    case MANIFEST_VERDICT::LOADS: return "loads";
    }
    return "unknown";
}

INSPECTION Inspect(const ANSI_TEXT& installFolder, const ANSI_TEXT& appData) {
    INSPECTION inspection;
    inspection.installFolder = installFolder;
    XML xml;
    try {
        inspection.applicationId = ReadApplicationId(xml, ApplicationDescriptorPath(installFolder));
        inspection.descriptorLoads = true;
    } catch (XML_ERROR* error) {
        delete error;
    }
    // The launcher shows its message box and stops there.
    if (!inspection.descriptorLoads) return inspection;

    inspection.storage = UserStorageOf(appData, inspection.applicationId);
    ScanFontFolder(installFolder + "data\\fonts", [&inspection](const ANSI_TEXT& path) {
        inspection.fonts.push_back(path);
    });
    if (inspection.storage.verdict != STORAGE_VERDICT::USABLE) return inspection;

    const STAGING staging = StagingOf(inspection.storage.applicationDataFolder);
    inspection.localStoreIsALink = IsALink(staging.localStore);
    if (inspection.localStoreIsALink) return inspection;
    BYTE_BUFFER buffer;
    inspection.marker = RestartMarkerVerdict(RestartMarkerPath(staging.localStore), buffer);
    inspection.lastUpdate = InspectUpdateRecord(staging.localStore);
    if (StagingThroughALink(staging)) {
        inspection.manifest = MANIFEST_VERDICT::THROUGH_A_LINK;
        return inspection;
    }
    // The launcher's own load: a manifest larger than it takes does not load either.
    const MANIFEST_LOAD load = LoadManifest(xml, staging);
    if (load == MANIFEST_LOAD::MISSING) inspection.manifest = MANIFEST_VERDICT::NONE;
    else if (load != MANIFEST_LOAD::LOADED) inspection.manifest = MANIFEST_VERDICT::DOES_NOT_LOAD;
    else inspection.manifest = MANIFEST_VERDICT::LOADS;
    if (inspection.manifest != MANIFEST_VERDICT::LOADS) return inspection;
    InspectEntries(inspection, staging, xml);
    inspection.secondLaunch = inspection.marker == MARKER_VERDICT::RESTART;
    return inspection;
}
