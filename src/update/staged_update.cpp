#include "update/staged_update.h"

#include "platform/platform.h"
#include "update/target_path.h"
#include "util/directory_tree.h"

void ApplyStagedUpdate(const ANSI_TEXT& installFolder, const ANSI_TEXT& applicationDataFolder, XML& xml) {
    const ANSI_TEXT stagingFolder = applicationDataFolder + "\\Local Store\\update";
    if (xml.Load(stagingFolder + "\\config.xml").status != pugi::status_ok) RaiseXmlError(XML_FILE_LOAD_ERROR);
    const ANSI_TEXT dataFolder = installFolder + "data\\";

    // The first "file" element and every node after it under the same parent,
    // whatever its name or kind; text nodes have no target.
    for (pugi::xml_node entry = xml.FindNode("file"); entry; entry = entry.next_sibling()) {
        const ANSI_TEXT target(entry.attribute("target").value());
        // Such a target would reach outside the data tree or the staging folder.
        if (ClimbsToAParent(target)) continue;
        ANSI_TEXT localPath(target);
        localPath.ReplaceAll("/", "\\");
        ANSI_TEXT stagedName(target);
        stagedName.ReplaceAll("/", "$");
        const ANSI_TEXT source = stagingFolder + "\\" + stagedName;
        const ANSI_TEXT destination = dataFolder + localPath;
        // A link on either way would take or put the file outside the staging
        // folder or the data tree. A link standing at the destination itself is
        // replaced by the move, not written through.
        const ANSI_TEXT destinationFolders = localPath.Mid(0, localPath.FindLast("\\"));
        if (PassesThroughALink(stagingFolder + "\\", stagedName) || PassesThroughALink(dataFolder, destinationFolders))
            continue;
        // Always found: at the latest the backslash of "data\".
        const ANSI_TEXT destinationFolder = destination.Mid(0, destination.FindLast("\\") + 1);

        const DWORD attributes = GetFileAttributesA(destinationFolder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            MakeDirectoryTree(destinationFolder);
        MoveFileExA(source.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    }

    RemoveDirectoryTree(stagingFolder);
}
