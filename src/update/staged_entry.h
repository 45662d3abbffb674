// One manifest entry as the update step sees it: where its file is staged,
// where it goes, and whether the launcher would move it. The update step and the
// update tools share these rules, so what a tool reports is what the step does.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/platform.h"
#include "update/staged_listing.h"
#include "util/text.h"

// The target is UTF-8, as the manifest gives it, and stays so for the reports;
// the names and paths made of it are in the ANSI code page, as the system takes them.
struct STAGED_ENTRY {
    UTF8_TEXT target;             // as the manifest gives it, "/" between components
    ANSI_TEXT stagedName;         // every "/" of the target (in the code page) replaced by "$"
    ANSI_TEXT localPath;          // every "/" of the target (in the code page) replaced by "\"
    ANSI_TEXT source;             // staging folder + "\" + staged name
    ANSI_TEXT destination;        // data folder + local path
    ANSI_TEXT destinationFolder;  // the destination up to and including its last "\"
    // False when the target is no UTF-8 or holds a character the ANSI code page
    // lacks: its names are then the target's own bytes, which name another file.
    bool heldByTheCodePage = true;
};

// The entry of target, for a staging folder without and a data folder with a
// final backslash.
STAGED_ENTRY StagedEntryOf(const ANSI_TEXT& stagingFolder, const ANSI_TEXT& dataFolder, const UTF8_TEXT& target);

// The staged name of a target: its "/" replaced by "$" (the staging folder is flat).
UTF8_TEXT StagedNameOf(const UTF8_TEXT& target);

enum class ENTRY_VERDICT {
    MOVE,                     // the staged file is moved to its destination
    CLIMBS_TO_A_PARENT,       // a component names a parent folder: never followed
    TOO_LONG,                 // the source or destination is longer than Windows can address
    LINK_ON_THE_WAY,          // a link on the way to the staged file or to the destination folder
    FILE_IN_THE_WAY,          // a file stands where a folder of the destination's way belongs
    STAGED_FILE_MISSING,      // nothing is staged under the staged name (its folders are still made)
    DESTINATION_IS_A_FOLDER,  // a folder stands at the destination, and a move never replaces one
    FOLDER_OVER_A_FILE,       // a folder is staged and a file stands at the destination
    OUTSIDE_THE_CODE_PAGE,    // the ANSI code page (not UTF-8) lacks a character of the target: no name there is its
    BEYOND_THE_PATH_LIMIT,    // the system cannot reach the staged file or a folder of the way: its path is too long here
    AMBIGUOUS_FOLDER_NAME,    // a folder of the way ends in a blank or dots, which Windows reads one way inside a path and another at its end
    // Of removals (and of whole updates):
    REMOVES_THE_HOST,        // a removal would take data.run, without which no release starts
    REMOVES_THE_DESCRIPTOR,  // a removal would take the descriptor, without which no release starts
    HAS_OTHER_NAMES,         // the file to remove has other names, which may lie outside data
    NOTHING_TO_REMOVE,       // nothing stands at a removal's target: nothing to do
    FOLDER_NOT_EMPTY,        // a folder the manifest removes still holds something: it stays
    ALSO_STAGED,             // a removal's target is one the update also brings: the new file stays
    LAUNCHER_OWN_NAME,       // a target inside the folder a whole update sets replaced files aside in
};

// True when a folder of the local path (a component before a "\") is read by
// the ANSI calls as one name inside a path and as another at its end: inside,
// one final dot goes and a blank stays ("img \b" names "img "); at the end of a
// path every final dot and blank goes (a query of "img " asks for "img"). The
// step would judge one folder and move into another.
bool HoldsAnAmbiguousFolder(const ANSI_TEXT& localPath);

// True when a failed query's error says the path is longer than the system
// takes (long paths off, Windows' default), not that nothing stands there.
bool IsPathLimitError(DWORD error);

// A short, stable word for each verdict, for the tools' reports.
const char* VerdictName(ENTRY_VERDICT verdict);

struct ENTRY_PLAN {
    ENTRY_VERDICT verdict = ENTRY_VERDICT::MOVE;
    // The destination folder or some folder above it is missing and is to be made.
    bool makeFolders = false;
    // Of the staged file, as the launcher reads links (LinkAttributes);
    // INVALID_FILE_ATTRIBUTES when it is missing or was not asked.
    DWORD stagedAttributes = INVALID_FILE_ATTRIBUTES;
    // Of what stands at the destination, once JudgeDestination has seen it.
    DWORD destinationAttributes = INVALID_FILE_ATTRIBUTES;
    // Where makeFolders: the length of the destination folder's path up to the
    // first missing folder, which begins there; the step makes it and all below.
    std::size_t firstMissingFolder = 0;
};

// What stands at the destination (its attributes, as just asked) decides as well:
// a folder there is never replaced, and a staged folder never replaces a file.
// Gives the verdict, which it also stores in plan with the attributes. The update
// step asks only once a move has failed, so the usual move costs no question; the
// tools ask up front. A read-only destination is replaced (the attribute cleared).
ENTRY_VERDICT JudgeDestination(ENTRY_PLAN& plan, DWORD attributes);

// What one update step has learnt of the folders below data, so that each is
// asked about once per step, and folders the step made are known without
// asking. Folders are kept as a tree of components, so memory stays linear in
// the length of the paths seen. It changes nothing on disk itself.
class DATA_WAYS {
public:
    explicit DATA_WAYS(const ANSI_TEXT& dataFolder) : dataFolder_(dataFolder) {}

    // How entry would be handled now, as far as its target, the staged file and the
    // folders of its way decide (JudgeDestination does the rest); asks the system
    // only what it has not learnt.
    ENTRY_PLAN Judge(const STAGED_ENTRY& entry);
    // The data side of Judge alone: the folders of the destination's way, as plan
    // (its verdict MOVE) leaves them; for a removal, which has no staged file.
    ENTRY_PLAN JudgeWay(const STAGED_ENTRY& entry, ENTRY_PLAN plan);
    // Makes the entry's destination folder with its missing parents, as plan
    // (from Judge) found them; true when it stands afterwards (and is then known).
    // A folder made so holds nothing the step did not put there: a folder below it
    // is missing without asking. So is one found missing, until it is made.
    bool MakeFolders(const STAGED_ENTRY& entry, const ENTRY_PLAN& plan);
    // Takes the staged files' attributes from listing (of the staging folder)
    // where it answers, for as long as it lives; Judge looks each one up otherwise.
    void AskStagedOf(STAGED_LISTING& listing) { staged_ = &listing; }

private:
    // Calls visit(component, its length, the end of the folder's path in the
    // destination folder) for each folder from the data folder's child down to
    // the destination folder, while visit gives true; false when it stopped.
    template <typename VISIT>
    bool EachFolderOnTheWay(const STAGED_ENTRY& entry, VISIT visit) const;
    // What the step knows of a folder it has asked about or made.
    enum class FOLDER : std::uint8_t { STANDS, MISSING, MADE };
    // The known folder below node named by the component; 0 when not known yet.
    std::uint32_t Child(std::uint32_t node, const char* component, std::size_t length) const;
    std::uint32_t Learn(std::uint32_t node, const char* component, std::size_t length, FOLDER state);
    FOLDER StateOf(std::uint32_t node) const { return node < states_.size() ? states_[node] : FOLDER::STANDS; }

    ANSI_TEXT dataFolder_;
    STAGED_LISTING* staged_ = nullptr;
    // Key: the parent's number and the component's bytes; value: the folder's number.
    // The data folder itself is number 0.
    std::unordered_map<std::string, std::uint32_t> folders_;
    std::vector<FOLDER> states_;  // by folder number; the data folder stands
};
