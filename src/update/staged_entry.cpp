#include "update/staged_entry.h"

#include <cstring>

#include "update/target_path.h"
#include "util/ansi_path.h"
#include "util/code_page.h"
#include "util/directory_tree.h"
#include "util/links.h"

UTF8_TEXT StagedNameOf(const UTF8_TEXT& target) {
    UTF8_TEXT staged(target);
    for (char& c : staged)
        if (c == '/') c = '$';
    return staged;
}

STAGED_ENTRY StagedEntryOf(const ANSI_TEXT& stagingFolder, const ANSI_TEXT& dataFolder, const UTF8_TEXT& target) {
    STAGED_ENTRY entry;
    entry.target = target;
    // Converted once, here: every name below is in the code page. No character's
    // second byte is "/" in any code page, so "/" is still found bytewise.
    ANSI_TEXT local;
    entry.heldByTheCodePage = ToAnsiCodePage(target, local);
    if (!entry.heldByTheCodePage) local.assign(target.data(), target.size());
    entry.stagedName = ANSI_TEXT(local).ReplaceAll("/", "$");
    entry.localPath = local.ReplaceAll("/", "\\");
    entry.source = stagingFolder + "\\" + entry.stagedName;
    entry.destination = dataFolder + entry.localPath;
    // Always found: at the latest the backslash that ends the data folder.
    entry.destinationFolder = FolderOf(entry.destination);
    return entry;
}

bool HoldsAnAmbiguousFolder(const ANSI_TEXT& localPath) {
    // Cut by characters: the second byte of ソ (83 5C in 932) is no separator.
    bool ambiguous = false;
    EachComponent(localPath, 0, [&](std::size_t start, std::size_t end) {
        if (end == localPath.size()) return;  // the last component is a file's name
        std::size_t length = end - start;
        const char* folder = localPath.data() + start;
        bool dotsOnly = length > 0;
        for (std::size_t i = 0; i < length; ++i) dotsOnly = dotsOnly && folder[i] == '.';
        if (dotsOnly) return;  // ".", ".." and "..." are judged as such elsewhere
        // A dot or a blank is below 0x40, never a character's second byte.
        if (length > 0 && folder[length - 1] == '.') --length;
        if (length > 0 && (folder[length - 1] == '.' || folder[length - 1] == ' ')) ambiguous = true;
    });
    return ambiguous;
}

bool IsPathLimitError(DWORD error) { return error == ERROR_FILENAME_EXCED_RANGE; }

const char* VerdictName(ENTRY_VERDICT verdict) {
    switch (verdict) {
    case ENTRY_VERDICT::MOVE: return "move";
    case ENTRY_VERDICT::CLIMBS_TO_A_PARENT: return "climbs-to-a-parent";
    case ENTRY_VERDICT::TOO_LONG: return "too-long";
    case ENTRY_VERDICT::LINK_ON_THE_WAY: return "link-on-the-way";
    case ENTRY_VERDICT::FILE_IN_THE_WAY: return "file-in-the-way";
    case ENTRY_VERDICT::STAGED_FILE_MISSING: return "staged-file-missing";
    case ENTRY_VERDICT::DESTINATION_IS_A_FOLDER: return "destination-is-a-folder";
    case ENTRY_VERDICT::FOLDER_OVER_A_FILE: return "folder-over-a-file";
    case ENTRY_VERDICT::OUTSIDE_THE_CODE_PAGE: return "outside-the-code-page";
    case ENTRY_VERDICT::BEYOND_THE_PATH_LIMIT: return "beyond-the-path-limit";
    case ENTRY_VERDICT::AMBIGUOUS_FOLDER_NAME: return "ambiguous-folder-name";
    case ENTRY_VERDICT::REMOVES_THE_HOST: return "removes-the-host";
    case ENTRY_VERDICT::REMOVES_THE_DESCRIPTOR: return "removes-the-descriptor";
    case ENTRY_VERDICT::HAS_OTHER_NAMES: return "has-other-names";
    case ENTRY_VERDICT::NOTHING_TO_REMOVE: return "nothing-to-remove";
    case ENTRY_VERDICT::FOLDER_NOT_EMPTY: return "folder-not-empty";
    case ENTRY_VERDICT::ALSO_STAGED: return "also-staged";
    case ENTRY_VERDICT::LAUNCHER_OWN_NAME: return "launcher-own-name";
    }
    return "unknown";
}

template <typename VISIT>
bool DATA_WAYS::EachFolderOnTheWay(const STAGED_ENTRY& entry, VISIT visit) const {
    const char* folder = entry.destinationFolder.c_str();
    // Always ends in "\\", so every component below the data folder ends in one.
    bool going = true;
    EachComponent(entry.destinationFolder, dataFolder_.size(), [&](std::size_t start, std::size_t end) {
        going = going && visit(folder + start, end - start, end);
    });
    return going;
}

std::uint32_t DATA_WAYS::Child(std::uint32_t node, const char* component, std::size_t length) const {
    std::string key(reinterpret_cast<const char*>(&node), sizeof node);
    key.append(component, length);
    const auto found = folders_.find(key);
    return found == folders_.end() ? 0 : found->second;
}

std::uint32_t DATA_WAYS::Learn(std::uint32_t node, const char* component, std::size_t length, FOLDER state) {
    std::string key(reinterpret_cast<const char*>(&node), sizeof node);
    key.append(component, length);
    const auto number = static_cast<std::uint32_t>(folders_.size() + 1);
    const std::uint32_t learnt = folders_.emplace(std::move(key), number).first->second;
    if (states_.size() <= learnt) states_.resize(learnt + 1, FOLDER::STANDS);
    states_[learnt] = state;
    return learnt;
}

ENTRY_PLAN DATA_WAYS::Judge(const STAGED_ENTRY& entry) {
    ENTRY_PLAN plan;
    if (ClimbsToAParent(entry.target)) {
        plan.verdict = ENTRY_VERDICT::CLIMBS_TO_A_PARENT;
        return plan;
    }
    if (HoldsAnAmbiguousFolder(entry.localPath)) {
        plan.verdict = ENTRY_VERDICT::AMBIGUOUS_FOLDER_NAME;
        return plan;
    }
    if (entry.source.size() > kLongestPath || entry.destination.size() > kLongestPath) {
        plan.verdict = ENTRY_VERDICT::TOO_LONG;
        return plan;
    }
    // Targets are UTF-8; on a legacy ANSI code page (a Windows before 10 1903
    // ignores the manifest's UTF-8) they are converted, and a character the page
    // lacks has no name there.
    if (!entry.heldByTheCodePage) {
        plan.verdict = ENTRY_VERDICT::OUTSIDE_THE_CODE_PAGE;
        return plan;
    }
    // The staged side: flat names take one question, and a link there would take
    // the file from outside the staging folder.
    const ANSI_TEXT stagingPrefix = entry.source.Mid(0, static_cast<std::int32_t>(entry.source.size() - entry.stagedName.size()));
    const DWORD staged = staged_ != nullptr ? staged_->AttributesOf(entry.source, entry.stagedName)
                                            : AttributesOnTheWay(stagingPrefix, entry.stagedName);
    const DWORD stagedError = GetLastError();
    if (staged != INVALID_FILE_ATTRIBUTES && (staged & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        plan.verdict = ENTRY_VERDICT::LINK_ON_THE_WAY;
        return plan;
    }
    if (staged == INVALID_FILE_ATTRIBUTES && IsPathLimitError(stagedError)) {
        plan.verdict = ENTRY_VERDICT::BEYOND_THE_PATH_LIMIT;
        return plan;
    }
    // A folder holding a link would put a way out of data into it: treated as a
    // link. A file with other names moves as any other: a move changes no file,
    // only names, and the launcher never changes a file with other names.
    if (staged != INVALID_FILE_ATTRIBUTES && (staged & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        FolderHoldsALink(entry.source)) {
        plan.verdict = ENTRY_VERDICT::LINK_ON_THE_WAY;
        return plan;
    }

    plan = JudgeWay(entry, plan);
    if (plan.verdict != ENTRY_VERDICT::MOVE) return plan;
    plan.stagedAttributes = staged;
    if (staged == INVALID_FILE_ATTRIBUTES) plan.verdict = ENTRY_VERDICT::STAGED_FILE_MISSING;
    return plan;
}

ENTRY_PLAN DATA_WAYS::JudgeWay(const STAGED_ENTRY& entry, ENTRY_PLAN plan) {
    // The data side: each folder of the way, from the top, once per step. A link
    // standing at the destination itself is replaced by the move, not written through.
    std::uint32_t node = 0;
    const bool wayStands = EachFolderOnTheWay(entry, [&](const char* component, std::size_t length, std::size_t end) {
        const std::uint32_t known = Child(node, component, length);
        if (known != 0 && StateOf(known) != FOLDER::MISSING) {
            node = known;
            return true;
        }
        if (known != 0 || StateOf(node) == FOLDER::MADE) {
            plan.makeFolders = true;
            plan.firstMissingFolder = end - length;
            return false;
        }
        const ANSI_TEXT folder = entry.destinationFolder.Mid(0, static_cast<std::int32_t>(end));
        const DWORD attributes = LinkAttributesOf(folder);
        if (attributes == INVALID_FILE_ATTRIBUTES && IsPathLimitError(GetLastError())) {
            plan.verdict = ENTRY_VERDICT::BEYOND_THE_PATH_LIMIT;
        } else if (attributes == INVALID_FILE_ATTRIBUTES) {
            plan.makeFolders = true;
            plan.firstMissingFolder = end - length;
            Learn(node, component, length, FOLDER::MISSING);
        } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            plan.verdict = ENTRY_VERDICT::LINK_ON_THE_WAY;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            plan.verdict = ENTRY_VERDICT::FILE_IN_THE_WAY;
        } else {
            node = Learn(node, component, length, FOLDER::STANDS);
            return true;
        }
        return false;
    });
    if (!wayStands && !plan.makeFolders) return plan;
    // The walk stops at the first missing folder; one below it may still lie past
    // what the system reaches, and then no folder is to be made for it.
    // CreateDirectoryA makes no folder past its own limit, shorter than the
    // other calls', so the deepest folder to make is judged against it alone:
    // within it, every call reaches the folder.
    if (plan.makeFolders) {
        const ANSI_TEXT deepest = entry.destinationFolder.Mid(0, static_cast<std::int32_t>(entry.destinationFolder.size() - 1));
        if (SystemLengthOf(deepest) > kLongestNewFolder) {
            plan.makeFolders = false;
            plan.verdict = ENTRY_VERDICT::BEYOND_THE_PATH_LIMIT;
            return plan;
        }
    }
    return plan;
}


ENTRY_VERDICT JudgeDestination(ENTRY_PLAN& plan, DWORD attributes) {
    plan.destinationAttributes = attributes;
    if (attributes == INVALID_FILE_ATTRIBUTES) return plan.verdict;
    // A move never replaces a folder, nor does a folder replace a file.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return plan.verdict = ENTRY_VERDICT::DESTINATION_IS_A_FOLDER;
    if (plan.stagedAttributes != INVALID_FILE_ATTRIBUTES && (plan.stagedAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return plan.verdict = ENTRY_VERDICT::FOLDER_OVER_A_FILE;
    return plan.verdict;
}

bool DATA_WAYS::MakeFolders(const STAGED_ENTRY& entry, const ENTRY_PLAN& plan) {
    // Judge found the way missing from plan's first missing folder down: one call
    // makes each of those not known to stand by now (a whole update makes its
    // folders after judging every entry), outermost first, and the tree is made
    // the long way only when one fails.
    bool made = true;
    bool known = true;  // every folder so far is known to stand
    std::uint32_t parent = 0;
    EachFolderOnTheWay(entry, [&](const char* component, std::size_t length, std::size_t end) {
        if (known) {
            const std::uint32_t child = Child(parent, component, length);
            if (child != 0 && StateOf(child) != FOLDER::MISSING) {
                parent = child;
                return true;
            }
            known = false;
        }
        if (end - length < plan.firstMissingFolder) return true;
        made = CreateDirectoryA(entry.destinationFolder.Mid(0, static_cast<std::int32_t>(end)).c_str(), nullptr) != 0;
        return made;
    });
    if (!made && !MakeDirectoryTree(entry.destinationFolder)) return false;
    std::uint32_t node = 0;
    EachFolderOnTheWay(entry, [&](const char* component, std::size_t length, std::size_t end) {
        const std::uint32_t child = Child(node, component, length);
        if (child != 0 && StateOf(child) != FOLDER::MISSING) node = child;
        else node = Learn(node, component, length, end - length >= plan.firstMissingFolder ? FOLDER::MADE : FOLDER::STANDS);
        return true;
    });
    return true;
}
