#include "update/staged_update.h"

#include "platform/platform.h"
#include "update/file_move.h"
#include "update/staged_entry.h"
#include "update/target_path.h"
#include "util/directory_tree.h"

STAGING StagingOf(const ANSI_TEXT& applicationDataFolder) {
    STAGING staging;
    staging.localStore = applicationDataFolder + "\\Local Store";
    staging.folder = staging.localStore + "\\update";
    staging.manifest = staging.folder + "\\config.xml";
    return staging;
}

bool StagingThroughALink(const STAGING& staging) {
    return IsALink(staging.localStore) || IsALink(staging.folder) || IsALink(staging.manifest);
}

pugi::xml_node FirstManifestEntry(const XML& manifest) { return manifest.FindNode("file"); }

ANSI_TEXT DataFolderOf(const ANSI_TEXT& installFolder) { return installFolder + "data\\"; }

void ApplyStagedUpdate(const ANSI_TEXT& installFolder, const ANSI_TEXT& applicationDataFolder, XML& xml) {
    const STAGING staging = StagingOf(applicationDataFolder);
    if (StagingThroughALink(staging)) RaiseXmlError(XML_FILE_LOAD_ERROR);
    if (xml.Load(staging.manifest).status != pugi::status_ok) RaiseXmlError(XML_FILE_LOAD_ERROR);

    const ANSI_TEXT dataFolder = DataFolderOf(installFolder);
    DATA_WAYS ways(dataFolder);
    FILE_MOVER mover;
    for (pugi::xml_node node = FirstManifestEntry(xml); node; node = node.next_sibling()) {
        const STAGED_ENTRY entry = StagedEntryOf(staging.folder, dataFolder, ANSI_TEXT(node.attribute("target").value()));
        const ENTRY_PLAN plan = ways.Judge(entry);
        const bool moves = plan.verdict == ENTRY_VERDICT::MOVE;
        // A missing staged file still has its folders made, as a move that fails would.
        if (!moves && plan.verdict != ENTRY_VERDICT::STAGED_FILE_MISSING) continue;
        if (plan.makeFolders) ways.MakeFolders(entry);
        if (moves) mover.Move(entry, plan);
    }

    RemoveDirectoryTree(staging.folder);
}
