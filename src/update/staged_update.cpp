#include "update/staged_update.h"

#include "platform/platform.h"
#include "update/file_move.h"
#include "update/staged_entry.h"
#include "update/target_path.h"
#include "util/directory_tree.h"

void ApplyStagedUpdate(const ANSI_TEXT& installFolder, const ANSI_TEXT& applicationDataFolder, XML& xml) {
    const ANSI_TEXT localStore = applicationDataFolder + "\\Local Store";
    const ANSI_TEXT stagingFolder = localStore + "\\update";
    const ANSI_TEXT manifest = stagingFolder + "\\config.xml";
    // Through a link the step would read, move and delete outside the per-user
    // folder: it reads nothing there, as when no manifest is staged.
    if (IsALink(localStore) || IsALink(stagingFolder) || IsALink(manifest)) RaiseXmlError(XML_FILE_LOAD_ERROR);
    if (xml.Load(manifest).status != pugi::status_ok) RaiseXmlError(XML_FILE_LOAD_ERROR);

    const ANSI_TEXT dataFolder = installFolder + "data\\";
    DATA_WAYS ways(dataFolder);
    FILE_MOVER mover;
    // The first "file" element and every node after it under the same parent,
    // whatever its name or kind; text nodes have no target.
    for (pugi::xml_node node = xml.FindNode("file"); node; node = node.next_sibling()) {
        const STAGED_ENTRY entry = StagedEntryOf(stagingFolder, dataFolder, ANSI_TEXT(node.attribute("target").value()));
        const ENTRY_PLAN plan = ways.Judge(entry);
        const bool moves = plan.verdict == ENTRY_VERDICT::MOVE;
        // A missing staged file still has its folders made, as a move that fails would.
        if (!moves && plan.verdict != ENTRY_VERDICT::STAGED_FILE_MISSING) continue;
        if (plan.makeFolders) ways.MakeFolders(entry);
        if (moves) mover.Move(entry, plan);
    }

    RemoveDirectoryTree(stagingFolder);
}
