#include "tool/make_update.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/platform.h"
#include "tool/manifest_text.h"
#include "tool/release_tree.h"
#include "tool/tool_text.h"
#include "update/staged_entry.h"
#include "util/directory_tree.h"
#include "util/listing.h"

namespace {

// A staged name is one file name in the staging folder, and Windows allows 255
// UTF-16 units in one.
const std::size_t kLongestName = 255;
const char* const kManifestName = "config.xml";
// The manifest is written under this name first and renamed, so that an OUT cut
// short never holds a manifest.
const char* const kManifestDraft = "config.xml.partial";

std::size_t Utf16Length(const ANSI_TEXT& text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // each character's first byte
        if (byte >= 0xF0) ++units;           // past the first plane: a surrogate pair
    }
    return units;
}

// Windows finds names without regard to case: "A$b" and "a$B" are one file there.
ANSI_TEXT Folded(ANSI_TEXT name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool IsEmptyFolder(const ANSI_TEXT& folder) {
    WIN32_FIND_DATAA found;
    HANDLE handle = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE) return true;
    LISTING listing{handle};
    bool empty = true;
    do {
        const ANSI_TEXT name(found.cFileName);
        if (name != "." && name != "..") empty = false;
    } while (empty && FindNextFileA(handle, &found));
    return empty;
}

bool WriteWhole(const ANSI_TEXT& path, const ANSI_TEXT& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    return CloseHandle(file) && ok;
}

struct PLAN {
    std::vector<ANSI_TEXT> targets;  // new or changed in NEW, sorted
    std::vector<ANSI_TEXT> refusals;
    std::vector<ANSI_TEXT> gone;     // files of OLD that NEW no longer has
};

PLAN PlanUpdate(const ANSI_TEXT& oldFolder, const ANSI_TEXT& newFolder, const ANSI_TEXT& outFolder,
                const RELEASE_TREE& oldTree, const RELEASE_TREE& newTree) {
    PLAN plan;
    for (const ANSI_TEXT& link : newTree.links)
        plan.refusals.push_back("NEW holds a link, " + link + ": the launcher never moves through one");

    // Judged as the launcher would judge them over an install whose data is OLD.
    DATA_WAYS ways(oldFolder + "\\");
    std::map<ANSI_TEXT, ANSI_TEXT> stagedNames{{Folded(kManifestName), "the manifest"},
                                              {Folded(kManifestDraft), "the manifest's draft"}};
    for (const ANSI_TEXT& target : newTree.files) {
        const STAGED_ENTRY entry = StagedEntryOf(outFolder, oldFolder + "\\", target);
        if (std::binary_search(oldTree.files.begin(), oldTree.files.end(), target) &&
            SameContent(entry.destination, newFolder + "\\" + entry.localPath))
            continue;
        plan.targets.push_back(target);
        if (Utf16Length(entry.stagedName) > kLongestName) {
            plan.refusals.push_back(target + ": its staged name " + entry.stagedName +
                                    " is longer than the 255 characters Windows allows in a name");
            continue;
        }
        const ENTRY_VERDICT verdict = JudgeUpFront(ways, entry).verdict;
        if (verdict != ENTRY_VERDICT::MOVE && verdict != ENTRY_VERDICT::STAGED_FILE_MISSING) {
            plan.refusals.push_back(target + ": the launcher would skip it (" + VerdictName(verdict) + ": " +
                                    VerdictReason(verdict) + ")");
            continue;
        }
        const auto taken = stagedNames.emplace(Folded(entry.stagedName), target);
        if (!taken.second)
            plan.refusals.push_back(target + ": staged as " + entry.stagedName + ", the name of " +
                                    taken.first->second + " as well");
    }
    for (const ANSI_TEXT& file : oldTree.files)
        if (!std::binary_search(newTree.files.begin(), newTree.files.end(), file)) plan.gone.push_back(file);
    return plan;
}

// Copies the staged files, then writes the manifest; on a failure removes what it wrote.
bool WriteUpdate(const ANSI_TEXT& newFolder, const ANSI_TEXT& outFolder, bool outExisted, const PLAN& plan) {
    bool ok = MakeDirectoryTree(outFolder);
    std::vector<ANSI_TEXT> written;
    for (std::size_t i = 0; ok && i < plan.targets.size(); ++i) {
        const STAGED_ENTRY entry = StagedEntryOf(outFolder, newFolder + "\\", plan.targets[i]);
        ok = CopyFileA(entry.destination.c_str(), entry.source.c_str(), TRUE) != 0;
        if (ok) written.push_back(entry.source);
        else Complain("cannot copy " + UserPath(entry.destination) + " to " + UserPath(entry.source));
    }
    const ANSI_TEXT draft = outFolder + "\\" + kManifestDraft;
    if (ok) {
        written.push_back(draft);
        ok = WriteWhole(draft, ManifestText(plan.targets)) &&
             MoveFileExA(draft.c_str(), (outFolder + "\\" + kManifestName).c_str(), 0);
        if (!ok) Complain("cannot write " + UserPath(outFolder + "\\" + kManifestName));
    }
    if (ok) return true;
    if (!outExisted) {
        RemoveDirectoryTree(outFolder);
    } else {
        for (const ANSI_TEXT& file : written) {
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        }
    }
    return false;
}

}  // namespace

int MakeUpdate(const char* oldArgument, const char* newArgument, const char* outArgument) {
    const ANSI_TEXT oldFolder = FolderArgument(oldArgument), newFolder = FolderArgument(newArgument),
                    outFolder = FolderArgument(outArgument);
    const RELEASE_TREE oldTree = ReadReleaseTree(oldFolder), newTree = ReadReleaseTree(newFolder);
    const DWORD out = outFolder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(outFolder.c_str());
    bool refused = false;
    auto refuse = [&refused](const ANSI_TEXT& why) {
        Complain("refused: " + why);
        refused = true;
    };
    if (!oldTree.listed) refuse(ANSI_TEXT("OLD is not a folder: ") + oldArgument);
    if (!newTree.listed) refuse(ANSI_TEXT("NEW is not a folder: ") + newArgument);
    if (outFolder.empty()) refuse(ANSI_TEXT("OUT has no Windows form: ") + outArgument);
    else if (out != INVALID_FILE_ATTRIBUTES &&
             ((out & FILE_ATTRIBUTE_DIRECTORY) == 0 || (out & FILE_ATTRIBUTE_REPARSE_POINT) != 0))
        refuse(ANSI_TEXT("OUT is not a folder: ") + outArgument);
    else if (out != INVALID_FILE_ATTRIBUTES && !IsEmptyFolder(outFolder))
        refuse(ANSI_TEXT("OUT is not empty: ") + outArgument);
    if (refused) return TOOL_REFUSED;

    const PLAN plan = PlanUpdate(oldFolder, newFolder, outFolder, oldTree, newTree);
    for (const ANSI_TEXT& why : plan.refusals) refuse(why);
    for (const ANSI_TEXT& file : plan.gone)
        Complain("warning: " + file + " is in OLD but not in NEW; an update cannot remove it, so it stays");
    if (refused) return TOOL_REFUSED;
    if (!WriteUpdate(newFolder, outFolder, out != INVALID_FILE_ATTRIBUTES, plan)) return TOOL_REFUSED;

    for (const ANSI_TEXT& target : plan.targets)
        std::printf("staged %s as %s\n", target.c_str(), StagedNameOf(target).c_str());
    std::printf("%u file(s) staged in %s, listed in %s\n", static_cast<unsigned>(plan.targets.size()),
                UserPath(outFolder).c_str(), kManifestName);
    return TOOL_DONE;
}
