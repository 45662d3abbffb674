#include "update/removal.h"

#include <cstring>

#include "update/target_path.h"
#include "util/ansi_path.h"
#include "update/whole_update.h"
#include "util/links.h"

namespace {

// Where the host and the descriptor lie below data, as a removal's local path names them.
const char kHostPath[] = "data.run";
const char kDescriptorPath[] = "META-INF\\AIR\\application.xml";

}  // namespace

bool IsRemoval(const pugi::xml_node& node) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), kRemovalElement) == 0;
}

REMOVAL RemovalOf(const ANSI_TEXT& stagingFolder, const ANSI_TEXT& dataFolder, const UTF8_TEXT& target) {
    REMOVAL removal;
    // One final "/" names a folder; in UTF-8 no character's byte but its own is "/".
    removal.folder = !target.empty() && target[target.size() - 1] == '/';
    const UTF8_TEXT path = removal.folder ? UTF8_TEXT(target.substr(0, target.size() - 1)) : target;
    removal.entry = StagedEntryOf(stagingFolder, dataFolder, path);
    removal.entry.target = target;
    return removal;
}

KEPT_FILES::KEPT_FILES(const ANSI_TEXT& dataFolder)
    : host_(dataFolder + kHostPath), descriptor_(dataFolder + kDescriptorPath) {
    hostIdentity_ = IdentityOf(host_);
    descriptorIdentity_ = IdentityOf(descriptor_);
}

KEPT_FILES::IDENTITY KEPT_FILES::IdentityOf(const ANSI_TEXT& path) {
    IDENTITY identity;
    BY_HANDLE_FILE_INFORMATION information = {};
    identity.known = FileInformationOf(path, information);
    identity.volume = information.dwVolumeSerialNumber;
    identity.high = information.nFileIndexHigh;
    identity.low = information.nFileIndexLow;
    return identity;
}

ENTRY_VERDICT KEPT_FILES::Judge(const STAGED_ENTRY& entry) const {
    if (FOLDED_NAMES::Same(entry.localPath, kHostPath)) return ENTRY_VERDICT::REMOVES_THE_HOST;
    if (FOLDED_NAMES::Same(entry.localPath, kDescriptorPath)) return ENTRY_VERDICT::REMOVES_THE_DESCRIPTOR;
    if (!hostIdentity_.known && !descriptorIdentity_.known) return ENTRY_VERDICT::MOVE;
    const IDENTITY identity = IdentityOf(entry.destination);
    if (identity == hostIdentity_) return ENTRY_VERDICT::REMOVES_THE_HOST;
    if (identity == descriptorIdentity_) return ENTRY_VERDICT::REMOVES_THE_DESCRIPTOR;
    return ENTRY_VERDICT::MOVE;
}

ENTRY_VERDICT JudgeRemoval(DATA_WAYS& ways, const KEPT_FILES& kept, const FOLDED_NAMES& staged,
                           const REMOVAL& removal, DWORD& attributes) {
    attributes = INVALID_FILE_ATTRIBUTES;
    const STAGED_ENTRY& entry = removal.entry;
    // No target is data itself, which holds the host.
    if (entry.localPath.empty()) return ENTRY_VERDICT::REMOVES_THE_HOST;
    if (ClimbsToAParent(entry.localPath)) return ENTRY_VERDICT::CLIMBS_TO_A_PARENT;
    // Windows drops a final dot or blank, so "old.dll." would take "old.dll",
    // and a device's name is no file's: a name no file of the release can have
    // is read as another.
    if (HoldsAnAmbiguousFolder(entry.localPath) || NameFaultOf(LastComponentOf(entry.localPath)) != NAME_FAULT::NONE)
        return ENTRY_VERDICT::AMBIGUOUS_FOLDER_NAME;
    if (entry.destination.size() > kLongestPath) return ENTRY_VERDICT::TOO_LONG;
    if (!entry.heldByTheCodePage) return ENTRY_VERDICT::OUTSIDE_THE_CODE_PAGE;
    if (IsInTheAsideFolder(entry.localPath)) return ENTRY_VERDICT::LAUNCHER_OWN_NAME;
    if (staged.Holds(entry.localPath)) return ENTRY_VERDICT::ALSO_STAGED;
    if (const ENTRY_VERDICT verdict = kept.Judge(entry); verdict != ENTRY_VERDICT::MOVE) return verdict;

    const ENTRY_PLAN plan = ways.JudgeWay(entry, ENTRY_PLAN{});
    if (plan.verdict != ENTRY_VERDICT::MOVE) return plan.verdict;
    if (plan.makeFolders) return ENTRY_VERDICT::NOTHING_TO_REMOVE;  // a folder of its way is missing
    attributes = LinkAttributesOf(entry.destination);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return IsPathLimitError(GetLastError()) ? ENTRY_VERDICT::BEYOND_THE_PATH_LIMIT
                                                : ENTRY_VERDICT::NOTHING_TO_REMOVE;
    // A link goes nowhere: removing it would, under some systems, take what it leads to.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return ENTRY_VERDICT::LINK_ON_THE_WAY;
    const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder != removal.folder)
        return isFolder ? ENTRY_VERDICT::DESTINATION_IS_A_FOLDER : ENTRY_VERDICT::FILE_IN_THE_WAY;
    if (!isFolder && HasOtherNames(entry.destination)) return ENTRY_VERDICT::HAS_OTHER_NAMES;
    return kept.Judge(entry);
}
