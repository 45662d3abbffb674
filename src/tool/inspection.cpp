#include "tool/inspection.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "core/runtime_host.h"
#include "core/short_paths.h"
#include "fonts/font_scan.h"
#include "platform/platform.h"
#include "tool/system_checks.h"
#include "tool/tool_text.h"
#include "update/removal.h"
#include "update/replace_probe.h"
#include "update/staged_update.h"
#include "update/target_path.h"
#include "update/whole_update.h"
#include "util/ansi_path.h"
#include "util/byte_buffer.h"
#include "util/code_page.h"
#include "xml/application_id.h"
#include "xml/xml.h"

namespace {

// The nearest folder of the destination's way that stands on disk: the one the
// step writes into, or makes the missing folders in.
ANSI_TEXT StandingFolderOf(const ANSI_TEXT& dataFolder, const STAGED_ENTRY& entry) {
    ANSI_TEXT folder = entry.destinationFolder;
    while (folder.size() > dataFolder.size()) {
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) break;
        // By characters: a folder's name may end in a byte "\\" (ソ is 83 5C in 932).
        folder = ParentOf(folder);
    }
    return folder;
}

// The install folder's runtime host, as the run cycle starts it.
const char* const kHostBelowInstall = "data\\data.run";

INSPECTED_HOST InspectHost(const ANSI_TEXT& installFolder) {
    INSPECTED_HOST host;
    host.path = installFolder + kHostBelowInstall;
    if (host.path.size() > kLongestShortPath) {
        // As the launcher starts it: by the short names of its folders.
        const ANSI_TEXT shortForm = StartablePath(host.path);
        if (shortForm.size() > kLongestShortPath) {
            host.verdict = HOST_VERDICT::TOO_LONG;
            return host;
        }
        host.shortPath = shortForm;
    }
    const ANSI_TEXT& started = host.shortPath.empty() ? host.path : host.shortPath;
    const DWORD attributes = GetFileAttributesA(started.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) host.verdict = HOST_VERDICT::MISSING;
    else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) host.verdict = HOST_VERDICT::A_FOLDER;
    else if (!MayBeExecuted(started)) host.verdict = HOST_VERDICT::NOT_EXECUTABLE;
    else host.verdict = host.shortPath.empty() ? HOST_VERDICT::STARTS : HOST_VERDICT::STARTS_BY_SHORT_NAME;
    return host;
}

// Paths below data ordered as the file system tells names apart.
struct FILE_SYSTEM_ORDER {
    bool operator()(const WIDE_TEXT& a, const WIDE_TEXT& b) const { return CompareAsTheFileSystem(a, b) < 0; }
};

// What the entries before this one leave below data: the files they moved there
// and the folders they made, which the disk does not hold yet, so that a later
// entry's verdict is the one the launcher reaches after them.
class LEFT_BY_EARLIER {
public:
    explicit LEFT_BY_EARLIER(const ANSI_TEXT& dataFolder) : dataFolder_(dataFolder) {}

    // The attributes path (launcher form, below data) has once the earlier entries
    // are done: theirs where they left something, else the disk's.
    DWORD AttributesOf(const ANSI_TEXT& path) const {
        const auto found = left_.find(Key(path));
        if (found == left_.end()) return GetFileAttributesA(path.c_str());
        return found->second ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    }
    bool Holds(const ANSI_TEXT& path) const { return left_.count(Key(path)) != 0; }
    void Leave(const ANSI_TEXT& path, bool folder) { left_[Key(path)] = folder; }

private:
    WIDE_TEXT Key(ANSI_TEXT path) const {
        while (path.size() > dataFolder_.size() && EndsInSeparator(path)) path.resize(path.size() - 1);
        return WideOfPath(path.substr(dataFolder_.size()));
    }
    ANSI_TEXT dataFolder_;
    std::map<WIDE_TEXT, bool, FILE_SYSTEM_ORDER> left_;  // true: a folder
};

// Each folder of the entry's way below data, from the top, in launcher form.
std::vector<ANSI_TEXT> FoldersOnTheWay(const ANSI_TEXT& dataFolder, const STAGED_ENTRY& entry) {
    std::vector<ANSI_TEXT> folders;
    EachComponent(entry.destinationFolder, dataFolder.size(), [&](std::size_t, std::size_t end) {
        folders.push_back(entry.destinationFolder.substr(0, end));
    });
    return folders;
}

// The verdict the update step reaches for entry after the earlier entries: the
// launcher's own on the disk (DATA_WAYS::Judge, JudgeDestination), with the way,
// the staged file and the destination as the earlier entries left them.
ENTRY_PLAN JudgeAfterEarlier(DATA_WAYS& ways, const LEFT_BY_EARLIER& left, bool stagedFileMovedAway,
                             const ANSI_TEXT& dataFolder, const STAGED_ENTRY& entry) {
    ENTRY_PLAN plan = ways.Judge(entry);
    const bool onTheWay = plan.verdict == ENTRY_VERDICT::MOVE || plan.verdict == ENTRY_VERDICT::STAGED_FILE_MISSING;
    if (!onTheWay) return plan;
    if (plan.makeFolders) {
        // The disk lacks a folder of the way: the earlier entries may have left it, or a file there.
        plan.makeFolders = false;
        for (const ANSI_TEXT& folder : FoldersOnTheWay(dataFolder, entry)) {
            const DWORD attributes = left.AttributesOf(folder);
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                plan.makeFolders = true;
                break;
            }
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                plan.verdict = ENTRY_VERDICT::FILE_IN_THE_WAY;
                return plan;
            }
        }
    }
    if (stagedFileMovedAway) {
        plan.verdict = ENTRY_VERDICT::STAGED_FILE_MISSING;
        plan.stagedAttributes = INVALID_FILE_ATTRIBUTES;
    }
    // Once the folders stand, what stands at the destination decides (the step
    // finds out when the move fails). Below a folder just made stands nothing,
    // and a destination that names the folder itself ("x/") is that folder.
    DWORD destination = left.AttributesOf(entry.destination);
    if (plan.makeFolders)
        destination = EndsInSeparator(entry.destination) ? FILE_ATTRIBUTE_DIRECTORY : INVALID_FILE_ATTRIBUTES;
    JudgeDestination(plan, destination);
    return plan;
}

void InspectEntries(INSPECTION& inspection, const STAGING& staging, const XML& manifest) {
    const ANSI_TEXT dataFolder = DataFolderOf(inspection.installFolder);
    DATA_WAYS ways(dataFolder);
    LEFT_BY_EARLIER left(dataFolder);
    // The staged files earlier entries moved away: a later entry naming one again finds nothing.
    std::set<WIDE_TEXT, FILE_SYSTEM_ORDER> moved;
    // The removals take none of the files the update brings, as the step sees them.
    FOLDED_NAMES destinations;
    for (pugi::xml_node node = FirstManifestEntry(manifest); node; node = node.next_sibling())
        if (!IsRemoval(node))
            destinations.Add(StagedEntryOf(staging.folder, dataFolder, UTF8_TEXT(node.attribute("target").value())).localPath);
    const KEPT_FILES keptFiles(dataFolder);
    inspection.whole = IsWholeUpdate(manifest);
    for (pugi::xml_node node = FirstManifestEntry(manifest); node; node = node.next_sibling()) {
        if (IsRemoval(node)) {
            const REMOVAL removal = RemovalOf(staging.folder, dataFolder, UTF8_TEXT(node.attribute("target").value()));
            INSPECTED_ENTRY inspected;
            inspected.removal = true;
            inspected.target = removal.entry.target;
            inspected.destination = removal.entry.destination;
            DWORD attributes = INVALID_FILE_ATTRIBUTES;
            inspected.verdict = JudgeRemoval(ways, keptFiles, destinations, removal, attributes);
            if (inspected.verdict == ENTRY_VERDICT::MOVE && !removal.folder) {
                const REPLACE_PROBE probe = ProbeReplacement(removal.entry.destination);
                inspected.inUse = probe == REPLACE_PROBE::HELD;
                inspected.notWritable = probe == REPLACE_PROBE::DENIED;
            }
            inspection.entries.push_back(inspected);
            continue;
        }
        const STAGED_ENTRY entry =
            StagedEntryOf(staging.folder, dataFolder, UTF8_TEXT(node.attribute("target").value()));
        const ENTRY_PLAN plan =
            JudgeAfterEarlier(ways, left, moved.count(WideOfPath(entry.source)) != 0, dataFolder, entry);
        const bool onTheWay = plan.verdict != ENTRY_VERDICT::CLIMBS_TO_A_PARENT &&
                              plan.verdict != ENTRY_VERDICT::TOO_LONG &&
                              plan.verdict != ENTRY_VERDICT::LINK_ON_THE_WAY &&
                              plan.verdict != ENTRY_VERDICT::FILE_IN_THE_WAY;
        // The step makes the folders whenever the way is clear, whatever the move then does.
        if (onTheWay && plan.makeFolders)
            for (const ANSI_TEXT& folder : FoldersOnTheWay(dataFolder, entry))
                if (left.AttributesOf(folder) == INVALID_FILE_ATTRIBUTES) left.Leave(folder, true);
        INSPECTED_ENTRY inspected;
        inspected.target = entry.target;
        inspected.verdict = plan.verdict;
        inspected.destination = entry.destination;
        inspected.makesFolders = onTheWay && plan.makeFolders;
        inspected.pathLength = std::max(entry.source.size(), entry.destination.size());
        const bool earlier = left.Holds(entry.destination);
        const bool stands = plan.destinationAttributes != INVALID_FILE_ATTRIBUTES && !earlier;
        inspected.readOnly = stands && (plan.destinationAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        // The step's own question of a refused move (ProbeReplacement), asked up front;
        // a file not there yet needs the right to write the folder it goes into.
        if (plan.verdict == ENTRY_VERDICT::MOVE && !earlier) {
            if (stands) {
                const REPLACE_PROBE probe = ProbeReplacement(entry.destination);
                inspected.inUse = !inspected.readOnly && probe == REPLACE_PROBE::HELD;
                inspected.notWritable = probe == REPLACE_PROBE::DENIED;
            } else {
                inspected.notWritable = !MayAddTo(StandingFolderOf(dataFolder, entry));
            }
        }
        if (plan.verdict == ENTRY_VERDICT::MOVE) {
            moved.insert(WideOfPath(entry.source));
            const bool stagedFolder = plan.stagedAttributes != INVALID_FILE_ATTRIBUTES &&
                                      (plan.stagedAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            left.Leave(entry.destination, stagedFolder);
        }
        inspection.entries.push_back(inspected);
    }
    if (!inspection.whole) return;
    for (std::size_t i = 0; i < inspection.entries.size() && inspection.heldBackBy < 0; ++i) {
        const INSPECTED_ENTRY& entry = inspection.entries[i];
        const bool harmless = entry.verdict == ENTRY_VERDICT::MOVE || entry.verdict == ENTRY_VERDICT::NOTHING_TO_REMOVE;
        if (!harmless || entry.inUse || entry.notWritable) inspection.heldBackBy = static_cast<int>(i);
    }
}

}  // namespace

const char* HostVerdictName(HOST_VERDICT verdict) {
    switch (verdict) {
    case HOST_VERDICT::STARTS: return "starts";
    case HOST_VERDICT::STARTS_BY_SHORT_NAME: return "starts-by-short-name";
    case HOST_VERDICT::MISSING: return "missing";
    case HOST_VERDICT::A_FOLDER: return "a-folder";
    case HOST_VERDICT::TOO_LONG: return "too-long";
    case HOST_VERDICT::NOT_EXECUTABLE: return "not-executable";
    }
    return "unknown";
}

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
        inspection.descriptorWhy = WhyItDoesNotLoad(xml.Result());
    }
    // The launcher shows its message box and stops there.
    if (!inspection.descriptorLoads) return inspection;

    inspection.host = InspectHost(installFolder);
    inspection.storage = UserStorageOf(appData, inspection.applicationId);
    // An id's folder the code page cannot hold is reached as the launcher reaches it.
    std::string appDataWide;
    if (WideOfAnsi(appData, appDataWide)) ReachIdFolder(inspection.storage, appDataWide, inspection.applicationId);
    const ANSI_TEXT fontsFolder = installFolder + "data\\fonts";
    const bool listed = ScanFontFolder(fontsFolder, [&inspection](const ANSI_TEXT& path) {
        inspection.fonts.push_back(path);
    });
    // The scan's own pattern, as FONT_LIST::Load asks for it.
    inspection.fontsPatternLength = fontsFolder.size() + 6;
    inspection.fontsFolderTooLong = !listed && inspection.fontsPatternLength > kLongestShortPath;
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
    if (load == MANIFEST_LOAD::TOO_LARGE || load == MANIFEST_LOAD::DOES_NOT_LOAD)
        inspection.manifestWhy = WhyTheManifestDoesNotLoad(load, staging, xml);
    if (inspection.manifest != MANIFEST_VERDICT::LOADS) return inspection;
    InspectEntries(inspection, staging, xml);
    inspection.secondLaunch = inspection.marker == MARKER_VERDICT::RESTART;
    return inspection;
}
