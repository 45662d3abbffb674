#include "update/whole_update.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "names/folded_names.h"
#include "update/file_move.h"
#include "update/removal.h"
#include "update/staged_entry.h"
#include "update/update_journal.h"
#include "util/ansi_path.h"
#include "util/code_page.h"
#include "util/directory_tree.h"
#include "util/links.h"

// The step's own records, kept out of the anonymous namespace: the mingw
// compiler's link-time optimiser breaks on vectors of such types there.
namespace whole_step {

// One line of the record, held until the step knows whether the update lands.
struct OUTCOME {
    const char* word;
    DWORD error;
    UTF8_TEXT target;
};

// An entry the step changes data for, as the journal lists it. Its paths are
// made again from its target where they are needed (EntryOfChange): kept for
// every entry, they would take ten times the memory.
struct CHANGE {
    JOURNAL_LINE line;
    ENTRY_PLAN plan;
    std::size_t outcome = 0;  // its line among the outcomes
};

// The paths a change moves between.
struct CHANGE_PATHS {
    ANSI_TEXT incoming;  // the new file: the staged one, or its copy in the aside folder
    ANSI_TEXT aside;     // where what stood at the destination is set aside
};

}  // namespace whole_step

namespace {

using whole_step::CHANGE;
using whole_step::CHANGE_PATHS;
using whole_step::OUTCOME;

// The set-aside files of changes by the hundred, each hundred in a folder of
// its own: wine looks a name up by reading its whole folder, so one folder of
// ten thousand would cost each rename and each deletion there ten thousand reads.
constexpr std::size_t kAsideFolderFiles = 100;

ANSI_TEXT AsideBucketOf(const ANSI_TEXT& asideFolder, std::size_t number) {
    return asideFolder + "\\" + ANSI_TEXT(std::to_string(number / kAsideFolderFiles));
}

CHANGE_PATHS PathsOf(const ANSI_TEXT& asideFolder, const JOURNAL_LINE& line, const STAGED_ENTRY& entry,
                     bool across) {
    CHANGE_PATHS paths;
    const ANSI_TEXT number = AsideBucketOf(asideFolder, line.number) + "\\" + ANSI_TEXT(std::to_string(line.number));
    paths.aside = number + ".old";
    paths.incoming = across || entry.source.empty() ? number + ".new" : entry.source;
    return paths;
}

bool Stands(const ANSI_TEXT& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The components of a way, each ending in "\\".
std::size_t CountComponents(std::string_view way) {
    std::size_t count = 0;
    EachComponent(way, 0, [&count](std::size_t, std::size_t) { ++count; });
    return count;
}

// Removes the folders a change made (the last `made` of its destination's way), deepest first, while empty.
void RemoveMadeFolders(const STAGED_ENTRY& entry, std::size_t made) {
    ANSI_TEXT folder = WithoutFinalSeparators(entry.destinationFolder);
    for (std::size_t i = 0; i < made && !folder.empty(); ++i) {
        if (!RemoveDirectoryA(folder.c_str())) return;
        folder = WithoutFinalSeparators(ParentOf(folder));
    }
}

// Puts one change back: the new file to where it came from, what was set aside to its place.
bool Undo(FILE_MOVER& mover, const CHANGE_PATHS& paths, const JOURNAL_LINE& line, const STAGED_ENTRY& entry) {
    bool undone = true;
    if (line.kind == JOURNAL_KIND::MOVE) {
        const bool asideStands = line.replaces && Stands(paths.aside);
        // Moved in when the incoming file is gone and something stands at the
        // destination that is not what was set aside.
        if (!Stands(paths.incoming) && Stands(entry.destination) && (asideStands || !line.replaces))
            undone = mover.Rename(entry.destination, paths.incoming).outcome == MOVE_OUTCOME::MOVED;
        if (undone && asideStands) undone = mover.Rename(paths.aside, entry.destination).outcome == MOVE_OUTCOME::MOVED;
        if (undone) RemoveMadeFolders(entry, line.made);
    } else if (line.kind == JOURNAL_KIND::REMOVE && Stands(paths.aside)) {
        undone = mover.Rename(paths.aside, entry.destination).outcome == MOVE_OUTCOME::MOVED;
    }
    return undone;
}

// The paths of a change, from its target as the step made them; without a
// staging folder, no staged file.
STAGED_ENTRY EntryOfChange(const JOURNAL_LINE& line, const STAGING* staging, const ANSI_TEXT& dataFolder) {
    const ANSI_TEXT stagingFolder = staging != nullptr ? staging->folder : ANSI_TEXT();
    if (line.kind == JOURNAL_KIND::REMOVE || line.kind == JOURNAL_KIND::PRUNE) {
        // A folder's target keeps its final "/", as the manifest gives it.
        return RemovalOf(stagingFolder, dataFolder, line.target).entry;
    }
    STAGED_ENTRY entry = StagedEntryOf(stagingFolder, dataFolder, line.target);
    if (staging == nullptr) entry.source.clear();
    return entry;
}

// The entry a journal line names, judged again: a journal that is not the
// launcher's own leads nowhere outside data.
bool EntryOfLine(const JOURNAL_LINE& line, const STAGING* staging, const ANSI_TEXT& dataFolder, DATA_WAYS& ways) {
    const STAGED_ENTRY entry = EntryOfChange(line, staging, dataFolder);
    if (entry.localPath.empty() || ClimbsToAParent(entry.localPath) || !entry.heldByTheCodePage ||
        IsInTheAsideFolder(entry.localPath))
        return false;
    return ways.JudgeWay(entry, ENTRY_PLAN{}).verdict == ENTRY_VERDICT::MOVE;
}

// After the commit: the folders the manifest removes go while empty, then the
// staging folder, the journal, and what was set aside; a set-aside file still
// held stays with the commit mark for the next start.
void FinishCommitted(const ANSI_TEXT& asideFolder, const std::vector<CHANGE>& changes, const STAGING* staging,
                     const ANSI_TEXT& dataFolder, std::vector<OUTCOME>* outcomes) {
    for (const CHANGE& change : changes) {
        if (change.line.kind != JOURNAL_KIND::PRUNE) continue;
        const bool removed = RemoveDirectoryA(EntryOfChange(change.line, staging, dataFolder).destination.c_str()) != 0;
        const DWORD error = GetLastError();
        if (outcomes == nullptr) continue;
        OUTCOME& outcome = (*outcomes)[change.outcome];
        if (removed) outcome = OUTCOME{"removed", ERROR_SUCCESS, outcome.target};
        else if (error == ERROR_DIR_NOT_EMPTY) outcome = OUTCOME{VerdictName(ENTRY_VERDICT::FOLDER_NOT_EMPTY), 0, outcome.target};
        else outcome = OUTCOME{"failed", error, outcome.target};
    }
    if (staging != nullptr) RemoveDirectoryTree(staging->folder);
    DeleteFileA(JournalPathOf(asideFolder).c_str());
    RemoveDirectoryTree(asideFolder, {kCommitMarkName});
    DeleteFileA(CommitMarkOf(asideFolder).c_str());
    RemoveDirectoryA(asideFolder.c_str());
}

// Puts the first count changes of a step back, the last first. False when one could not be.
bool UndoAll(FILE_MOVER& mover, const ANSI_TEXT& asideFolder, const std::vector<CHANGE>& changes, std::size_t count,
             bool across, const STAGING* staging, const ANSI_TEXT& dataFolder) {
    bool undone = true;
    for (std::size_t i = count; i-- > 0;) {
        const CHANGE& change = changes[i];
        const STAGED_ENTRY entry = EntryOfChange(change.line, staging, dataFolder);
        if (!Undo(mover, PathsOf(asideFolder, change.line, entry, across), change.line, entry)) undone = false;
    }
    if (!undone) return false;
    DeleteFileA(JournalPathOf(asideFolder).c_str());
    RemoveDirectoryTree(asideFolder);
    return true;
}

// Whether the staging folder and data lie on one volume: a rename of a file of
// the launcher's own from one to the other tells.
bool OnOneVolume(const STAGING& staging, const ANSI_TEXT& asideFolder, DWORD& error) {
    const ANSI_TEXT probe = CopyRecordOf(staging.folder);
    const ANSI_TEXT there = asideFolder + "\\probe";
    const HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    CloseHandle(file);
    const bool moved = MoveFileExA(probe.c_str(), there.c_str(), 0) != 0;
    error = moved ? ERROR_SUCCESS : GetLastError();
    DeleteFileA((moved ? there : probe).c_str());
    return moved;
}

}  // namespace

bool IsInTheAsideFolder(const ANSI_TEXT& localPath) {
    return FOLDED_NAMES::Same(FirstComponentOf(localPath), kAsideFolderName);
}

bool IsWholeUpdate(const XML& manifest) {
    const pugi::xml_node root = FirstManifestEntry(manifest).root().first_child();
    for (pugi::xml_node node = root; node; node = node.next_sibling())
        if (node.type() == pugi::node_element)
            return std::strcmp(node.attribute(kUpdateModeAttribute).value(), kWholeUpdateValue) == 0;
    return false;
}

void ApplyWholeUpdate(const STAGING& staging, const ANSI_TEXT& dataFolder, const XML& manifest,
                      UPDATE_RECORD& record) {
    record.SetMode(kWholeMode);
    DATA_WAYS ways(dataFolder);
    STAGED_LISTING listing(staging.folder);
    ways.AskStagedOf(listing);
    const KEPT_FILES keptFiles(dataFolder);
    std::vector<OUTCOME> outcomes;
    std::vector<CHANGE> changes;
    std::vector<REMOVAL> removals;
    std::vector<std::size_t> removalOutcomes;
    // Of each change in turn, while the entries are judged.
    std::vector<ANSI_TEXT> topLevels, localPaths;
    FOLDED_NAMES destinations;
    std::optional<OUTCOME> heldBy;
    const auto hold = [&](const OUTCOME& outcome) {
        if (!heldBy) heldBy = outcome;
    };

    // Every entry is judged before anything changes.
    for (pugi::xml_node node = FirstManifestEntry(manifest); node; node = node.next_sibling()) {
        const UTF8_TEXT target(node.attribute("target").value());
        if (IsRemoval(node)) {
            removalOutcomes.push_back(outcomes.size());
            outcomes.push_back(OUTCOME{"removed", ERROR_SUCCESS, target});
            removals.push_back(RemovalOf(staging.folder, dataFolder, target));
            continue;
        }
        CHANGE change;
        const STAGED_ENTRY entry = StagedEntryOf(staging.folder, dataFolder, target);
        ENTRY_VERDICT verdict = ENTRY_VERDICT::LAUNCHER_OWN_NAME;
        if (!IsInTheAsideFolder(entry.localPath)) {
            change.plan = ways.Judge(entry);
            verdict = change.plan.verdict;
        }
        if (verdict == ENTRY_VERDICT::MOVE) {
            const DWORD standing = LinkAttributesOf(entry.destination);
            if (standing == INVALID_FILE_ATTRIBUTES && IsPathLimitError(GetLastError()))
                verdict = ENTRY_VERDICT::BEYOND_THE_PATH_LIMIT;
            else
                verdict = JudgeDestination(change.plan, standing);
        }
        if (verdict != ENTRY_VERDICT::MOVE) {
            outcomes.push_back(OUTCOME{VerdictName(verdict), 0, target});
            hold(outcomes.back());
            continue;
        }
        change.line.kind = JOURNAL_KIND::MOVE;
        change.line.target = target;
        change.line.replaces = change.plan.destinationAttributes != INVALID_FILE_ATTRIBUTES;
        if (change.plan.makeFolders)
            change.line.made = CountComponents(std::string_view(entry.destinationFolder).substr(change.plan.firstMissingFolder));
        change.outcome = outcomes.size();
        outcomes.push_back(OUTCOME{"moved", ERROR_SUCCESS, target});
        changes.push_back(std::move(change));
        topLevels.push_back(FirstComponentOf(entry.stagedName));
        localPaths.push_back(entry.localPath);
    }
    // A staged file an earlier entry takes is not there for a later one, as with
    // a move file by file: the update lands without it.
    {
        const std::vector<bool> repeated = FOLDED_NAMES::Repeated({topLevels.begin(), topLevels.end()});
        std::size_t kept = 0;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            if (repeated[i]) {
                outcomes[changes[i].outcome].word = VerdictName(ENTRY_VERDICT::STAGED_FILE_MISSING);
                continue;
            }
            destinations.Add(localPaths[i]);
            if (kept != i) changes[kept] = std::move(changes[i]);
            ++kept;
        }
        changes.resize(kept);
        std::vector<ANSI_TEXT>().swap(topLevels);
        std::vector<ANSI_TEXT>().swap(localPaths);
    }
    for (std::size_t i = 0; i < removals.size(); ++i) {
        DWORD attributes = INVALID_FILE_ATTRIBUTES;
        const ENTRY_VERDICT verdict = JudgeRemoval(ways, keptFiles, destinations, removals[i], attributes);
        OUTCOME& outcome = outcomes[removalOutcomes[i]];
        if (verdict == ENTRY_VERDICT::NOTHING_TO_REMOVE) {
            outcome.word = VerdictName(verdict);
            continue;
        }
        if (verdict != ENTRY_VERDICT::MOVE) {
            outcome.word = VerdictName(verdict);
            hold(outcome);
            continue;
        }
        CHANGE change;
        change.line.kind = removals[i].folder ? JOURNAL_KIND::PRUNE : JOURNAL_KIND::REMOVE;
        change.line.target = outcome.target;
        change.line.replaces = !removals[i].folder;
        change.outcome = removalOutcomes[i];
        changes.push_back(std::move(change));
    }
    for (std::size_t i = 0; i < changes.size(); ++i) changes[i].line.number = i;

    const ANSI_TEXT asideFolder = dataFolder + kAsideFolderName;
    FILE_MOVER mover;
    bool across = false;
    const auto holdWith = [&](const char* word, DWORD error, const UTF8_TEXT& target) {
        hold(OUTCOME{word, error, target});
    };
    // The aside folder and the journal, before the first change.
    if (!heldBy && !changes.empty()) {
        DWORD error = ERROR_SUCCESS;
        // Without a journal, what stands there is left from a step of the launcher's own (a set-aside
        // file held at its end, say): it goes first, and only what stays holds the update back.
        JOURNAL journal;
        if (Stands(asideFolder) && !ReadJournal(asideFolder, journal) && !IsALink(asideFolder))
            RemoveDirectoryTree(asideFolder);
        if (Stands(asideFolder)) {
            holdWith(VerdictName(ENTRY_VERDICT::LAUNCHER_OWN_NAME), 0, UTF8_TEXT(kAsideFolderName));
        } else if (!CreateDirectoryA(asideFolder.c_str(), nullptr)) {
            holdWith("kept", GetLastError(), UTF8_TEXT(kAsideFolderName));
        } else if (!OnOneVolume(staging, asideFolder, error) && error != ERROR_NOT_SAME_DEVICE) {
            holdWith("failed", error, UTF8_TEXT(kAsideFolderName));
        } else {
            across = error == ERROR_NOT_SAME_DEVICE;
            std::vector<JOURNAL_LINE> lines;
            lines.reserve(changes.size());
            for (const CHANGE& change : changes) lines.push_back(change.line);
            if (!WriteJournal(asideFolder, across, lines)) holdWith("failed", GetLastError(), UTF8_TEXT(kAsideFolderName));
        }
        if (heldBy) RemoveDirectoryA(asideFolder.c_str());
    }

    // The changes, each undone with all before it when one cannot be made.
    if (!heldBy) {
        std::size_t done = 0;
        std::size_t bucket = changes.size();  // the hundred whose folder stands; none yet
        for (; done < changes.size() && !heldBy; ++done) {
            const CHANGE& change = changes[done];
            if (change.line.kind == JOURNAL_KIND::PRUNE) continue;
            const STAGED_ENTRY entry = EntryOfChange(change.line, &staging, dataFolder);
            const CHANGE_PATHS paths = PathsOf(asideFolder, change.line, entry, across);
            // Each hundred's folder before its first file: changes go in order.
            if (change.line.number / kAsideFolderFiles != bucket) {
                bucket = change.line.number / kAsideFolderFiles;
                CreateDirectoryA(AsideBucketOf(asideFolder, change.line.number).c_str(), nullptr);
            }
            MOVE_RESULT result{MOVE_OUTCOME::MOVED, ERROR_SUCCESS};
            if (change.line.kind == JOURNAL_KIND::MOVE && across &&
                !CopyFileA(entry.source.c_str(), paths.incoming.c_str(), TRUE))
                result = MOVE_RESULT{MOVE_OUTCOME::FAILED, GetLastError()};
            if (result.outcome == MOVE_OUTCOME::MOVED && change.plan.makeFolders && !ways.MakeFolders(entry, change.plan))
                result = MOVE_RESULT{MOVE_OUTCOME::FAILED, GetLastError()};
            if (result.outcome == MOVE_OUTCOME::MOVED && change.line.replaces)
                result = mover.Rename(entry.destination, paths.aside);
            if (result.outcome == MOVE_OUTCOME::MOVED && change.line.kind == JOURNAL_KIND::MOVE)
                result = mover.Rename(paths.incoming, entry.destination);
            if (result.outcome == MOVE_OUTCOME::MOVED) continue;
            const char* word = result.outcome == MOVE_OUTCOME::FAILED ? "failed" : "kept";
            outcomes[change.outcome] = OUTCOME{word, result.error, outcomes[change.outcome].target};
            hold(outcomes[change.outcome]);
        }
        if (!heldBy && !CommitJournal(asideFolder)) holdWith("failed", GetLastError(), UTF8_TEXT(kAsideFolderName));
        // Putting back has patience of its own: the step's may be spent on the file that held it back.
        FILE_MOVER undoer;
        if (heldBy && !UndoAll(undoer, asideFolder, changes, done, across, &staging, dataFolder)) {
            // The journal stays for the next start, which undoes the rest before its first launch; this
            // run starts no host on the mix.
            for (const OUTCOME& outcome : outcomes) record.Skipped(outcome.word, outcome.error, outcome.target);
            record.HeldBack(heldBy->word, heldBy->error, heldBy->target);
            throw UPDATE_STUCK();
        }
    }

    if (heldBy) {
        // Nothing arrived: what would have is kept staged with the rest.
        for (OUTCOME& outcome : outcomes)
            if (std::strcmp(outcome.word, "moved") == 0 || std::strcmp(outcome.word, "removed") == 0)
                outcome = OUTCOME{"kept", ERROR_SUCCESS, outcome.target};
    } else if (!changes.empty()) {
        FinishCommitted(asideFolder, changes, &staging, dataFolder, &outcomes);
    } else {
        RemoveDirectoryTree(staging.folder);
    }
    for (const OUTCOME& outcome : outcomes) record.Skipped(outcome.word, outcome.error, outcome.target);
    if (heldBy) record.HeldBack(heldBy->word, heldBy->error, heldBy->target);
}

INTERRUPTED_STEP FinishInterruptedStep(const ANSI_TEXT& dataFolder, const STAGING* staging) {
    const ANSI_TEXT asideFolder = dataFolder + kAsideFolderName;
    const DWORD attributes = LinkAttributesOf(asideFolder);
    if (attributes == INVALID_FILE_ATTRIBUTES) return INTERRUPTED_STEP::NONE;
    // What stands there and is no folder of the launcher's own is left alone.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return INTERRUPTED_STEP::NONE;
    JOURNAL journal;
    const bool committed = Stands(CommitMarkOf(asideFolder));
    if (!ReadJournal(asideFolder, journal)) {
        // No journal: a step cut short before its first change, or after the
        // commit's last; what is left is the launcher's own.
        RemoveDirectoryTree(asideFolder);
        return INTERRUPTED_STEP::FINISHED;
    }
    DATA_WAYS ways(dataFolder);
    std::vector<CHANGE> changes;
    for (const JOURNAL_LINE& line : journal.lines) {
        CHANGE change;
        change.line = line;
        // A line that leads out of data is no change of the launcher's: it is passed over.
        if (!EntryOfLine(line, staging, dataFolder, ways)) continue;
        changes.push_back(std::move(change));
    }
    if (committed) {
        FinishCommitted(asideFolder, changes, staging, dataFolder, nullptr);
        return INTERRUPTED_STEP::FINISHED;
    }
    FILE_MOVER mover;
    return UndoAll(mover, asideFolder, changes, changes.size(), journal.across, staging, dataFolder) ? INTERRUPTED_STEP::FINISHED
                                                                                 : INTERRUPTED_STEP::STUCK;
}
