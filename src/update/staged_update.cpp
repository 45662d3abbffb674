#include "update/staged_update.h"

#include <cstdint>
#include <cstring>

#include "names/folded_names.h"
#include "update/file_move.h"
#include "update/kept_manifest.h"
#include "update/removal.h"
#include "update/staged_entry.h"
#include "update/target_path.h"
#include "update/whole_update.h"
#include "util/ansi_path.h"
#include "util/code_page.h"
#include "util/directory_tree.h"
#include "util/read_only.h"

namespace {

const char kManifestName[] = "config.xml";


// Each removal in order, after the moves; one held or denied is kept for the
// next start as a move would be.
void ApplyRemovals(const std::vector<REMOVAL>& removals, const XML& manifest, const STAGING& staging,
                   DATA_WAYS& ways, const ANSI_TEXT& dataFolder, FILE_MOVER& mover, std::vector<KEPT_ENTRY>& kept,
                   UPDATE_RECORD& record) {
    if (removals.empty()) return;
    // The files the update brings, which no removal takes: asked of the
    // manifest only where it removes something, so a step of moves alone pays nothing.
    FOLDED_NAMES destinations;
    for (pugi::xml_node node = FirstManifestEntry(manifest); node; node = node.next_sibling())
        if (!IsRemoval(node))
            destinations.Add(StagedEntryOf(staging.folder, dataFolder, UTF8_TEXT(node.attribute("target").value())).localPath);
    const KEPT_FILES keptFiles(dataFolder);
    for (const REMOVAL& removal : removals) {
        const UTF8_TEXT& target = removal.entry.target;
        DWORD attributes = INVALID_FILE_ATTRIBUTES;
        const ENTRY_VERDICT verdict = JudgeRemoval(ways, keptFiles, destinations, removal, attributes);
        if (verdict != ENTRY_VERDICT::MOVE) {
            record.Skipped(VerdictName(verdict), ERROR_SUCCESS, target);
            continue;
        }
        const MOVE_RESULT result = mover.Remove(removal.entry.destination, removal.folder);
        switch (result.outcome) {
        case MOVE_OUTCOME::MOVED: record.Removed(target); break;
        case MOVE_OUTCOME::HELD:
        case MOVE_OUTCOME::DENIED:
            kept.push_back(KEPT_ENTRY{target, ANSI_TEXT(), ANSI_TEXT(), true});
            record.Kept(result.error, target);
            break;
        case MOVE_OUTCOME::FAILED:
            if (removal.folder && result.error == ERROR_DIR_NOT_EMPTY)
                record.Skipped(VerdictName(ENTRY_VERDICT::FOLDER_NOT_EMPTY), ERROR_SUCCESS, target);
            else
                record.Skipped("failed", result.error, target);
            break;
        }
    }
}

}  // namespace

STAGING StagingOf(const ANSI_TEXT& applicationDataFolder) {
    STAGING staging;
    staging.localStore = applicationDataFolder + "\\Local Store";
    staging.folder = staging.localStore + "\\update";
    staging.manifest = staging.folder + "\\" + kManifestName;
    return staging;
}

bool StagingFolderStands(const STAGING& staging) {
    const DWORD attributes = GetFileAttributesA(staging.folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool StagingThroughALink(const STAGING& staging) {
    return IsALink(staging.localStore) || IsALink(staging.folder) || IsALink(staging.manifest);
}

MANIFEST_LOAD LoadManifest(XML& xml, const STAGING& staging) {
    if (GetFileAttributesA(staging.manifest.c_str()) == INVALID_FILE_ATTRIBUTES) return MANIFEST_LOAD::MISSING;
    // Opened for no access at all: enough to ask the size, and no sharing mode
    // of another program's stands in the way.
    HANDLE file = CreateFileA(staging.manifest.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return MANIFEST_LOAD::DOES_NOT_LOAD;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (low == INVALID_FILE_SIZE && error != ERROR_SUCCESS) return MANIFEST_LOAD::DOES_NOT_LOAD;
    if (high != 0 || low > kLargestManifest) return MANIFEST_LOAD::TOO_LARGE;
    return xml.Load(staging.manifest, kManifestDocumentBudget).status == pugi::status_ok ? MANIFEST_LOAD::LOADED
                                                                                         : MANIFEST_LOAD::DOES_NOT_LOAD;
}

ANSI_TEXT WhyTheManifestDoesNotLoad(MANIFEST_LOAD load, const STAGING& staging, const XML& xml) {
    if (load == MANIFEST_LOAD::TOO_LARGE) {
        ANSI_TEXT why = "it is larger than the " + std::to_string(kLargestManifest) + " bytes (2 MiB) the launcher loads";
        const HANDLE file = CreateFileA(staging.manifest.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD high = 0;
            const DWORD low = GetFileSize(file, &high);
            CloseHandle(file);
            why += ": it has " + std::to_string((static_cast<unsigned long long>(high) << 32) | low) + " bytes";
        }
        return why;
    }
    // The load before (the descriptor's) was whole: the parser never ran, as the file did not open.
    const pugi::xml_parse_result& result = xml.Result();
    if (result.status == pugi::status_ok) return "it cannot be opened";
    return "the parser stops " + std::to_string(static_cast<long long>(result.offset)) + " bytes in: " +
           result.description();
}

pugi::xml_node FirstManifestEntry(const XML& manifest) {
    const pugi::xml_node file = manifest.FindNode("file");
    const pugi::xml_node removal = manifest.FindNode(kRemovalElement);
    if (!file || !removal) return file ? file : removal;
    // Whichever comes first in document order: the walk stops at the first.
    return file.root().find_node([](const pugi::xml_node& node) {
        return std::strcmp(node.name(), "file") == 0 || std::strcmp(node.name(), kRemovalElement) == 0;
    });
}

ANSI_TEXT DataFolderOf(const ANSI_TEXT& installFolder) { return installFolder + "data\\"; }

void ApplyStagedUpdate(const ANSI_TEXT& installFolder, const ANSI_TEXT& applicationDataFolder, XML& xml,
                       UPDATE_RECORD& record) {
    const STAGING staging = StagingOf(applicationDataFolder);
    if (StagingThroughALink(staging)) RaiseXmlError(XML_FILE_LOAD_ERROR);
    const MANIFEST_LOAD load = LoadManifest(xml, staging);
    if (load != MANIFEST_LOAD::LOADED) {
        // One that stands and does not load is this run's to record, so that the
        // last record is never an earlier run's.
        if (load != MANIFEST_LOAD::MISSING) {
            record.Begin(kNoMode);
            // The parser's words and numbers: plain ASCII, the same text in either form.
            const ANSI_TEXT why = WhyTheManifestDoesNotLoad(load, staging, xml);
            record.HeldBack("does-not-load", ERROR_SUCCESS, UTF8_TEXT(static_cast<const std::string&>(why)));
        }
        RaiseXmlError(XML_FILE_LOAD_ERROR);
    }
    record.Begin();

    const ANSI_TEXT dataFolder = DataFolderOf(installFolder);
    // A copy a run cut short is removed before anything else, so that no step,
    // one that moves nothing included, deletes its record and leaves it in data.
    ClearTornCopy(staging.folder, dataFolder);
    if (IsWholeUpdate(xml)) {
        ApplyWholeUpdate(staging, dataFolder, xml, record);
        return;
    }
    DATA_WAYS ways(dataFolder);
    STAGED_LISTING listing(staging.folder);
    ways.AskStagedOf(listing);
    FILE_MOVER mover;
    // The entries whose staged files stay for the next start, and the names
    // those files lie under in the staging folder.
    std::vector<KEPT_ENTRY> kept;
    FOLDED_NAMES keptNames;
    std::vector<ANSI_TEXT> keep = {kManifestName};
    // The removals come after the moves, and take none of the files they bring.
    std::vector<REMOVAL> removals;
    for (pugi::xml_node node = FirstManifestEntry(xml); node; node = node.next_sibling()) {
        if (IsRemoval(node)) {
            removals.push_back(RemovalOf(staging.folder, dataFolder, UTF8_TEXT(node.attribute("target").value())));
            continue;
        }
        const STAGED_ENTRY entry = StagedEntryOf(staging.folder, dataFolder, UTF8_TEXT(node.attribute("target").value()));
        const ENTRY_PLAN plan = ways.Judge(entry);
        // A kept entry whose staged file is no longer the one kept is not moved.
        // One that cannot be read now (held again) is tried as kept: the move tells.
        ANSI_TEXT fingerprint;
        const pugi::xml_attribute keptAs = node.attribute(kKeptAttribute);
        if (keptAs && plan.verdict == ENTRY_VERDICT::MOVE) {
            fingerprint = FingerprintOf(entry.source);
            if (fingerprint.empty()) {
                fingerprint = keptAs.value();
            } else if (fingerprint != keptAs.value()) {
                record.Skipped("changed-since-kept", ERROR_SUCCESS, entry.target);
                continue;
            }
        }
        const bool moves = plan.verdict == ENTRY_VERDICT::MOVE;
        // A missing staged file still has its folders made, as a move that fails would.
        if (!moves && plan.verdict != ENTRY_VERDICT::STAGED_FILE_MISSING) {
            record.Skipped(VerdictName(plan.verdict), ERROR_SUCCESS, entry.target);
            continue;
        }
        if (plan.makeFolders) ways.MakeFolders(entry, plan);
        if (!moves) {
            record.Skipped(VerdictName(plan.verdict), ERROR_SUCCESS, entry.target);
            continue;
        }
        const MOVE_RESULT result = mover.Move(entry, plan);
        // The name directly in the staging folder the staged file lies in (a target holding "\\" is staged in a folder).
        const ANSI_TEXT topLevel = FirstComponentOf(entry.stagedName);
        switch (result.outcome) {
        case MOVE_OUTCOME::MOVED: record.Moved(entry.target); break;
        case MOVE_OUTCOME::HELD:
        case MOVE_OUTCOME::DENIED:
            // The cause lies outside the update: the file waits for the next
            // start, unless it is the manifest itself, which is rewritten.
            // A staged file held without sharing cannot be read now: its
            // fingerprint is taken when it can be (WriteKeptManifest).
            if (!FOLDED_NAMES::Same(topLevel, kManifestName)) {
                if (fingerprint.empty()) fingerprint = FingerprintOf(entry.source);
                kept.push_back(KEPT_ENTRY{entry.target, entry.source, fingerprint});
                keptNames.Add(topLevel);
                keep.push_back(topLevel);
                record.Kept(result.error, entry.target);
                break;
            }
            record.Skipped("failed", result.error, entry.target);
            break;
        case MOVE_OUTCOME::FAILED: {
            // Which rule the failure met, where what stands at the destination tells.
            ENTRY_PLAN judged = plan;
            const ENTRY_VERDICT verdict = JudgeDestination(
                judged, result.destinationAsked ? result.destinationAttributes : GetFileAttributesA(entry.destination.c_str()));
            record.Skipped(verdict == ENTRY_VERDICT::MOVE ? "failed" : VerdictName(verdict), result.error, entry.target);
            break;
        }
        }
    }

    ApplyRemovals(removals, xml, staging, ways, dataFolder, mover, kept, record);

    if (kept.empty()) {
        RemoveDirectoryTree(staging.folder);
        return;
    }
    // Everything else goes first: a run cut short after that still finds the
    // old manifest, whose other entries then find nothing to move.
    RemoveDirectoryTree(staging.folder, keep);
    if (WriteKeptManifest(staging.folder, staging.manifest, kept, keptNames)) return;
    record.KeptLost();
    RemoveDirectoryTree(staging.folder);
}
