#include "tool/make_update.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "names/windows_names.h"
#include "platform/platform.h"
#include "tool/legacy_code_pages.h"
#include "tool/manifest_text.h"
#include "tool/release_tree.h"
#include "tool/system_checks.h"
#include "tool/tool_text.h"
#include "update/file_move.h"
#include "update/removal.h"
#include "update/staged_entry.h"
#include "update/staged_update.h"
#include "update/update_record.h"
#include "update/whole_update.h"
#include "util/directory_tree.h"
#include "util/full_path.h"
#include "util/listing.h"
#include "xml/application_id.h"
#include "xml/xml.h"

namespace {

const char* const kManifestName = "config.xml";
// The manifest is written under this name first and renamed, so that an OUT cut
// short never holds a manifest.
const char* const kManifestDraft = "config.xml.partial";

// A staging folder as a default Windows machine has it, short of the id: a user
// name of 20 characters under C:\Users. What stands after it must fit the
// 259 characters the launcher's calls take there.
const char* const kTypicalAppData = "C:\\Users\\12345678901234567890\\AppData\\Roaming\\";
// Follows the id in the typical path. The part before the id has 46 characters and this one 20, so
// an id of 30 makes 96 and leaves 163 of the 259 for a staged name.
const char* const kTypicalStagingBelowId = "\\Local Store\\update\\";

// A release's own files, below its data folder, in make-update's form ("/").
const char* const kHostTarget = "data.run";
const char* const kDescriptorTarget = "META-INF/AIR/application.xml";

// The descriptor of a data folder (no final backslash): where the launcher
// looks below an install folder, without its "data\".
ANSI_TEXT DescriptorOf(const ANSI_TEXT& dataFolder) {
    // Five is the length of "data\", and the huge count asks for everything after it. Should the
    // launcher's path ever start with another folder, this cut must change with it.
    return dataFolder + "\\" + ApplicationDescriptorPath("").Mid(5, 0x7FFFFFFF);
}

struct DESCRIPTOR {
    bool loads = false;
    ANSI_TEXT whyNot;  // when it does not load: where the parser stops and what it found
    UTF8_TEXT id;
    UTF8_TEXT version;  // versionNumber; empty when it gives none
};

DESCRIPTOR ReadDescriptor(const ANSI_TEXT& dataFolder) {
    DESCRIPTOR descriptor;
    XML xml;
    try {
        descriptor.id = ReadApplicationId(xml, DescriptorOf(dataFolder));
        descriptor.loads = true;
        descriptor.version = xml.GetValue("versionNumber");
    } catch (XML_ERROR* error) {
        delete error;
        descriptor.whyNot = WhyItDoesNotLoad(xml.Result());
    }
    return descriptor;
}

// The numbers of a version "a.b.c"; empty when it is not made of them.
std::vector<unsigned long> VersionNumbers(std::string_view version) {
    std::vector<unsigned long> numbers;
    unsigned long number = 0;
    bool digits = false;
    for (std::size_t i = 0; i <= version.size(); ++i) {
        if (i == version.size() || version[i] == '.') {
            if (!digits) return {};
            numbers.push_back(number);
            number = 0;
            digits = false;
        } else if (version[i] >= '0' && version[i] <= '9' && number < 100000000ul) {
            number = number * 10 + static_cast<unsigned long>(version[i] - '0');
            digits = true;
        } else {
            return {};
        }
    }
    return numbers;
}

// -1, 0 or 1 as one is below, equal to or above other; a missing number counts as 0.
int CompareVersions(std::vector<unsigned long> one, std::vector<unsigned long> other) {
    // Both lists are copies, so they can be padded with zeros to one length. Then "1.2" equals
    // "1.2.0", and since the numbers are compared from the left as numbers, 1.10 is above 1.9.
    const std::size_t size = std::max(one.size(), other.size());
    one.resize(size);
    other.resize(size);
    return one < other ? -1 : one == other ? 0 : 1;
}

bool IsEmptyFolder(const ANSI_TEXT& folder) {
    WIN32_FIND_DATAA found;
    HANDLE handle = FindFirstFileA((folder + "\\*").c_str(), &found);
    // A search that finds nothing at all counts as empty; the root of an empty drive, which has no
    // "." entry, gives this.
    if (handle == INVALID_HANDLE_VALUE) return true;
    LISTING listing{handle};
    bool empty = true;
    do {
        const ANSI_TEXT name(found.cFileName);
        // "." and ".." stand in an empty folder too, so only another name counts, and the first
        // one ends the loop.
        if (name != "." && name != "..") empty = false;
    } while (empty && FindNextFileA(handle, &found));
    return empty;
}

bool IsFolder(const ANSI_TEXT& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A release's data folder or install folder, which an OUT given in the wrong place would be.
bool LooksLikeARelease(const ANSI_TEXT& folder) {
    return GetFileAttributesA((folder + "\\" + kHostTarget).c_str()) != INVALID_FILE_ATTRIBUTES ||
           IsFolder(folder + "\\META-INF") || IsFolder(folder + "\\data\\META-INF");
}

// True when path is folder or lies inside it (both full, launcher form), as the
// file system compares names.
bool Within(const ANSI_TEXT& path, const ANSI_TEXT& folder) {
    if (path.empty() || folder.empty()) return false;
    const WIDE_TEXT widePath = WideOfPath(path);
    WIDE_TEXT wideFolder = WideOfPath(folder);
    if (wideFolder.back() != WCHAR('\\')) wideFolder += WCHAR('\\');
    const WIDE_TEXT withSlash = widePath + WCHAR('\\');
    return withSlash.size() >= wideFolder.size() &&
           CompareAsTheFileSystem(withSlash.substr(0, wideFolder.size()), wideFolder) == 0;
}

bool WriteWhole(const ANSI_TEXT& path, std::string_view bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    return CloseHandle(file) && ok;
}

// Each text continues the sentence NameRefusal begins with the name in quotes, so it must start
// with a verb.
const char* NameFaultReason(NAME_FAULT fault) {
    switch (fault) {
    case NAME_FAULT::NONE: return "";
    case NAME_FAULT::EMPTY: return "is empty";
    case NAME_FAULT::FORBIDDEN_CHARACTER: return "holds one of \\ / : * ? \" < > |, which no Windows name may hold";
    case NAME_FAULT::CONTROL_CHARACTER: return "holds a control character, which no Windows name may hold";
    case NAME_FAULT::ONLY_DOTS: return "is made only of dots, which Windows reads as a folder of the way";
    case NAME_FAULT::TRAILING_DOT_OR_BLANK:
        return "ends in a dot or a blank, which Windows drops, so the file would take another's name";
    case NAME_FAULT::RESERVED_DEVICE: return "is a device's name in Windows (CON, PRN, AUX, NUL, COM1, LPT1 and so on)";
    }
    return "cannot stand in Windows";
}

// What keeps a Windows file from having path, naming the component; empty when nothing does.
ANSI_TEXT NameFault(const UTF8_TEXT& path) {
    if (!IsUtf8(path)) return "its name is not UTF-8, the only form a Windows name reaches the launcher in";
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == ANSI_TEXT::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        const NAME_FAULT fault = NameFaultOf(component);
        if (fault != NAME_FAULT::NONE) return "the name \"" + Printable(component) + "\" " + NameFaultReason(fault);
        start = end + 1;
    }
    return ANSI_TEXT();
}

// Why no Windows file can have target's path; empty when one can.
ANSI_TEXT NameRefusal(const UTF8_TEXT& target) {
    const ANSI_TEXT fault = NameFault(target);
    if (fault.empty()) return fault;
    return Printable(target) + ": " + fault + (IsUtf8(target) ? ": no Windows file can have it; rename it" : "; rename it");
}

// What the packager can do about a target the launcher would skip over OLD.
const char* SkipRemedy(ENTRY_VERDICT verdict) {
    switch (verdict) {
    case ENTRY_VERDICT::CLIMBS_TO_A_PARENT: return "rename the component made of dots";
    case ENTRY_VERDICT::TOO_LONG: return "shorten its path";
    case ENTRY_VERDICT::LINK_ON_THE_WAY: return "put a real folder in OLD's place of the link";
    case ENTRY_VERDICT::FILE_IN_THE_WAY:
        return "OLD has a file where NEW has a folder, and no update replaces a file by a folder: give the folder "
               "another name";
    case ENTRY_VERDICT::DESTINATION_IS_A_FOLDER:
        return "OLD has a folder where NEW has a file, and no update replaces a folder: give the file another name";
    case ENTRY_VERDICT::FOLDER_OVER_A_FILE: return "give the folder another name";
    case ENTRY_VERDICT::LAUNCHER_OWN_NAME: return "give the folder another name";
    default: return "change NEW so that the launcher can follow it";
    }
}

// A warning's name is stable, for --json; its text says what it means.
struct WARNING {
    const char* name;
    ANSI_TEXT text;
};

struct PLAN {
    std::vector<UTF8_TEXT> targets;   // new or changed in NEW, sorted
    std::vector<UTF8_TEXT> removals;  // of OLD, gone from NEW: each folder ("/" at its end) after what it holds
    std::vector<ANSI_TEXT> refusals;
    std::vector<WARNING> warnings;
};

// What the launcher needs of a release to start it at all.
void RefuseAnUnstartableNew(PLAN& plan, const RELEASE_TREE& newTree, const DESCRIPTOR& descriptor) {
    if (newTree.files.empty() && newTree.links.empty() && newTree.unreadable.empty() && newTree.unlistable.empty()) {
        plan.refusals.push_back("NEW is empty: give the data folder of the release to ship");
        return;
    }
    if (!std::binary_search(newTree.files.begin(), newTree.files.end(), UTF8_TEXT(kHostTarget)))
        plan.refusals.push_back(ANSI_TEXT("NEW has no ") + kHostTarget +
                                ", the runtime host the launcher starts: the release cannot start without it; put the "
                                "host there, or give the release's data folder");
    if (!std::binary_search(newTree.files.begin(), newTree.files.end(), UTF8_TEXT(kDescriptorTarget)))
        plan.refusals.push_back(ANSI_TEXT("NEW has no ") + kDescriptorTarget +
                                ", the application descriptor: without it the launcher shows \"Corrupt application.\"; "
                                "give the release's data folder");
    else if (!descriptor.loads)
        plan.refusals.push_back(ANSI_TEXT("NEW's ") + kDescriptorTarget + " does not load as XML (" +
                                descriptor.whyNot + "): the launcher would show \"Corrupt application.\"; mend it");
}

// Staged names Windows reads as one, the manifest's two names among them.
void RefuseNamesReadAsOne(PLAN& plan, const std::vector<UTF8_TEXT>& targets) {
    struct NAME {
        WIDE_TEXT key;      // the staged name as Windows stores it: trailing dots and blanks dropped
        UTF8_TEXT owner;    // the target, or what else has the name
        UTF8_TEXT staged;
        bool isTarget;
    };
    std::vector<NAME> names;
    auto add = [&names](const UTF8_TEXT& staged, const UTF8_TEXT& owner, bool isTarget) {
        names.push_back({WideOf(UTF8_TEXT(WindowsNormalisedPath(staged))), owner, staged, isTarget});
    };
    add(UTF8_TEXT(kManifestName), UTF8_TEXT("the manifest"), false);
    add(UTF8_TEXT(kManifestDraft), UTF8_TEXT("the manifest's draft"), false);
    add(UTF8_TEXT(kCopyRecordName), UTF8_TEXT("the launcher's record of a copy"), false);
    for (const UTF8_TEXT& target : targets) add(StagedNameOf(target), target, true);
    std::stable_sort(names.begin(), names.end(),
                     [](const NAME& a, const NAME& b) { return CompareAsTheFileSystem(a.key, b.key) < 0; });
    for (std::size_t first = 0, i = 1; i < names.size(); ++i) {
        if (CompareAsTheFileSystem(names[first].key, names[i].key) != 0) {
            first = i;
            continue;
        }
        plan.refusals.push_back(Printable(names[i].owner) + ": staged as " + Printable(names[i].staged) +
                                ", which Windows reads as the name of " + Printable(names[first].owner) +
                                " as well; rename one of them");
    }
}

// A release's files keyed as Windows tells names apart, so that a name of NEW
// finds the file of OLD it replaces whatever the case of either.
class NAMES_AS_WINDOWS_READS_THEM {
public:
    explicit NAMES_AS_WINDOWS_READS_THEM(const std::vector<UTF8_TEXT>& files) {
        for (const UTF8_TEXT& file : files) names_.emplace(WideOf(file), file);
    }
    // The name under which the release holds path; null when it holds none.
    const UTF8_TEXT* Find(const UTF8_TEXT& path) const {
        const auto found = names_.find(WideOf(path));
        return found == names_.end() ? nullptr : &found->second;
    }

private:
    struct ORDER {
        bool operator()(const WIDE_TEXT& a, const WIDE_TEXT& b) const { return CompareAsTheFileSystem(a, b) < 0; }
    };
    std::map<WIDE_TEXT, UTF8_TEXT, ORDER> names_;
};

PLAN PlanUpdate(const ANSI_TEXT& oldFolder, const ANSI_TEXT& newFolder, const ANSI_TEXT& outFolder,
                const RELEASE_TREE& oldTree, const RELEASE_TREE& newTree, const DESCRIPTOR& newDescriptor) {
    PLAN plan;
    const NAMES_AS_WINDOWS_READS_THEM oldNames(oldTree.files), newNames(newTree.files);
    RefuseAnUnstartableNew(plan, newTree, newDescriptor);
    for (const UTF8_TEXT& link : newTree.links)
        plan.refusals.push_back("NEW holds a link, " + Printable(link) +
                                ": the launcher never moves through one; put the files themselves there");
    for (const UTF8_TEXT& name : newTree.unlistable)
        plan.refusals.push_back("NEW holds " + Printable(name) +
                                ", whose name holds a backslash, which no Windows name may hold; rename it");
    for (const UTF8_TEXT& path : newTree.unreadable)
        plan.refusals.push_back("NEW holds " + Printable(path) + ", which this system cannot read: its path has " +
                                Number(newFolder.size() + 1 + path.size()) +
                                " characters, deeper than the system addresses; make the tree shallower");

    const UTF8_TEXT typicalStaging = UTF8_TEXT(kTypicalAppData) + newDescriptor.id + kTypicalStagingBelowId;
    const std::size_t longestHere = LongestNameInBytes(outFolder);
    // Judged as the launcher would judge them over an install whose data is OLD.
    DATA_WAYS ways(oldFolder + "\\");
    for (const UTF8_TEXT& target : newTree.files) {
        const STAGED_ENTRY entry = StagedEntryOf(outFolder, oldFolder + "\\", target);
        const UTF8_TEXT* const oldName = oldNames.Find(target);
        const bool same = oldName != nullptr && SameContent(entry.destination, newFolder + "\\" + entry.localPath);
        // Windows replaces a file's content and keeps its name: no update changes a name's case.
        if (oldName != nullptr && *oldName != target)
            plan.warnings.push_back({"case-only-rename", Printable(target) + " is " + Printable(*oldName) + " in OLD, in another case: " +
                                    (same ? "the content is the same, so nothing is staged for it"
                                          : "the update replaces that file's content") +
                                    ", and the file keeps its name as OLD has it, " + Printable(*oldName)});
        if (same) continue;
        plan.targets.push_back(target);
        // Before the launcher's judgement, which finds such a name beyond the
        // system's reach and would say no more.
        // Of the staged name in UTF-8: entry.stagedName is in the ANSI code page.
        const UTF8_TEXT stagedName = StagedNameOf(target);
        const std::size_t length = Utf16Length(stagedName);
        if (length > kLongestName) {
            plan.refusals.push_back(Printable(target) + ": its staged name " + Printable(stagedName) + " is " +
                                    Number(length) + " characters (UTF-16 units) long, and Windows allows " +
                                    Number(kLongestName) + " in a name; shorten its path");
            continue;
        }
        // OUT's file system may count a name otherwise: in bytes, where a character beyond ASCII takes two to four.
        if (longestHere != 0 && entry.stagedName.size() > longestHere) {
            plan.refusals.push_back(Printable(target) + ": its staged name is " + Number(entry.stagedName.size()) +
                                    " bytes long, and the file system OUT is on allows " + Number(longestHere) +
                                    " bytes in a name (Windows allows it, counting " + Number(length) +
                                    " UTF-16 units): write OUT on a file system that takes it, or shorten its path");
            continue;
        }
        // A whole update holds back a target in its own folder, and a later one would not start beside it.
        const ENTRY_VERDICT verdict =
            IsInTheAsideFolder(entry.localPath) ? ENTRY_VERDICT::LAUNCHER_OWN_NAME : JudgeUpFront(ways, entry).verdict;
        if (verdict != ENTRY_VERDICT::MOVE && verdict != ENTRY_VERDICT::STAGED_FILE_MISSING) {
            plan.refusals.push_back(Printable(target) + ": the launcher would skip it (" + VerdictName(verdict) + ": " +
                                    VerdictReason(verdict) + "); " + SkipRemedy(verdict));
            continue;
        }
        const ANSI_TEXT nameRefusal = NameRefusal(target);
        if (!nameRefusal.empty()) {
            plan.refusals.push_back(nameRefusal);
            continue;
        }
        const std::size_t staged = Utf16Length(typicalStaging) + length;
        if (staged > kLongestShortPath)
            plan.warnings.push_back({"long-for-short-paths", Printable(target) + ": staged under a typical staging folder (" +
                                    Printable(typicalStaging) + ") its path has " + Number(staged) +
                                    " characters, above the " + Number(kLongestShortPath) +
                                    " a Windows machine without long paths takes: the launcher skips it there"});
    }
    RefuseNamesReadAsOne(plan, plan.targets);
    return plan;
}

// The remove entries for what OLD holds and NEW lacks, or, kept, a warning for
// each such file. Each is judged by the launcher's own rules over an install
// whose data is OLD, and only one it would carry out is written: never of a
// link or through one, nor of a name Windows reads two ways; a folder only once
// all it holds goes.
void PlanRemovals(PLAN& plan, const ANSI_TEXT& oldFolder, const ANSI_TEXT& outFolder, const RELEASE_TREE& oldTree,
                  const RELEASE_TREE& newTree, bool keep) {
    const NAMES_AS_WINDOWS_READS_THEM newFiles(newTree.files), newFolders(newTree.folders);
    const auto inNew = [&](const UTF8_TEXT& path) { return newFiles.Find(path) != nullptr || newFolders.Find(path) != nullptr; };
    if (keep) {
        for (const UTF8_TEXT& file : oldTree.files)
            if (!inNew(file))
                plan.warnings.push_back({"not-removed", Printable(file) + " is in OLD but not in NEW; with --keep-removed "
                                                                          "the update cannot remove it, so it stays"});
        return;
    }
    DATA_WAYS ways(oldFolder + "\\");
    const KEPT_FILES kept(oldFolder + "\\");
    FOLDED_NAMES staged;
    for (const UTF8_TEXT& target : plan.targets) staged.Add(StagedEntryOf(outFolder, oldFolder + "\\", target).localPath);
    std::vector<UTF8_TEXT> blocked;  // what stays in OLD's folders: none of them can go
    std::vector<std::pair<UTF8_TEXT, UTF8_TEXT>> removals;  // order key, entry
    // A byte no UTF-8 sequence holds sorts a folder after all it holds, and after its own folders.
    const auto judge = [&](const UTF8_TEXT& target, const UTF8_TEXT& orderKey) {
        DWORD attributes = INVALID_FILE_ATTRIBUTES;
        const ENTRY_VERDICT verdict =
            JudgeRemoval(ways, kept, staged, RemovalOf(outFolder, oldFolder + "\\", target), attributes);
        if (verdict == ENTRY_VERDICT::MOVE) {
            removals.emplace_back(orderKey, target);
            return;
        }
        plan.warnings.push_back({"removal-not-written", Printable(target) + " is in OLD but not in NEW, and the launcher "
                                                            "would refuse to remove it (" + VerdictName(verdict) + ": " +
                                                            VerdictReason(verdict) + "), so no removal is written and it "
                                                            "stays; remove it by other means"});
        blocked.push_back(target);
    };
    for (const UTF8_TEXT& file : oldTree.files)
        if (!inNew(file)) judge(file, file);
    for (const UTF8_TEXT& link : oldTree.links)
        if (!inNew(link)) judge(link, link);
    blocked.insert(blocked.end(), oldTree.unreadable.begin(), oldTree.unreadable.end());
    blocked.insert(blocked.end(), oldTree.unlistable.begin(), oldTree.unlistable.end());
    const auto holdsWhatStays = [&blocked](const UTF8_TEXT& folder) {
        for (const UTF8_TEXT& path : blocked)
            if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
                return true;
        return false;
    };
    for (const UTF8_TEXT& folder : oldTree.folders)
        if (!inNew(folder) && !holdsWhatStays(folder)) judge(folder + "/", folder + "/\xFF");
    std::sort(removals.begin(), removals.end());
    for (const auto& removal : removals) plan.removals.push_back(removal.second);
}

void RefuseAManifestTooLarge(PLAN& plan) {
    const std::size_t manifestSize = ManifestText(plan.targets, plan.removals, true).size();
    if (manifestSize > kLargestManifest)
        plan.refusals.push_back("the manifest would have " + Number(manifestSize) +
                                " bytes, and the launcher loads none above " + Number(kLargestManifest) +
                                ": ship the release in more than one update");
}

void WarnOfTheVersions(PLAN& plan, const DESCRIPTOR& oldDescriptor, const DESCRIPTOR& newDescriptor) {
    if (plan.targets.empty() && plan.removals.empty())
        plan.warnings.push_back({"nothing-changed", "nothing changed between OLD and NEW: the update moves no file"});
    const std::vector<unsigned long> oldVersion = VersionNumbers(oldDescriptor.version),
                                     newVersion = VersionNumbers(newDescriptor.version);
    if (oldVersion.empty() || newVersion.empty()) return;
    if (CompareVersions(newVersion, oldVersion) <= 0)
        plan.warnings.push_back({"version-not-above", "NEW's versionNumber " + Printable(newDescriptor.version) +
                                                          " is not above OLD's " + Printable(oldDescriptor.version) +
                                                          ": check that OLD and NEW are given in that order"});
}

// "error N (name)", or "error N" for a number without a name.
ANSI_TEXT ErrorText(DWORD error) {
    const char* name = SystemErrorName(error);
    return "error " + Number(error) + (name != nullptr ? ANSI_TEXT(" (") + name + ")" : ANSI_TEXT());
}

// Copies the staged files, then writes the manifest; on a failure removes what
// it wrote and says what failed (empty when all was written).
ANSI_TEXT WriteUpdate(const ANSI_TEXT& newFolder, const ANSI_TEXT& outFolder, bool outExisted, const PLAN& plan,
                      bool whole) {
    ANSI_TEXT failure = MakeDirectoryTree(outFolder) ? "" : "cannot make " + Printable(UserPath(outFolder));
    std::vector<ANSI_TEXT> written;
    for (std::size_t i = 0; failure.empty() && i < plan.targets.size(); ++i) {
        const STAGED_ENTRY entry = StagedEntryOf(outFolder, newFolder + "\\", plan.targets[i]);
        if (CopyFileA(entry.destination.c_str(), entry.source.c_str(), TRUE)) written.push_back(entry.source);
        else failure = "cannot copy " + Printable(UserPath(entry.destination)) + " to " + Printable(UserPath(entry.source)) +
                       ": " + ErrorText(GetLastError()) +
                       // Wine maps names onto a Unix file system, which may count a name in bytes.
                       (entry.stagedName.size() > kLongestName
                            ? "; its staged name is " + Number(entry.stagedName.size()) +
                                  " bytes long, and a file system that counts a name in bytes (Linux's, under wine) "
                                  "takes " + Number(kLongestName) + ": write OUT on one that takes it, or shorten its path"
                            : ANSI_TEXT());
    }
    const ANSI_TEXT draft = outFolder + "\\" + kManifestDraft;
    if (failure.empty()) {
        written.push_back(draft);
        if (!WriteWhole(draft, ManifestText(plan.targets, plan.removals, whole)) ||
            !MoveFileExA(draft.c_str(), (outFolder + "\\" + kManifestName).c_str(), 0))
            failure = "cannot write " + Printable(UserPath(outFolder + "\\" + kManifestName));
    }
    if (failure.empty()) return failure;
    if (!outExisted) {
        RemoveDirectoryTree(outFolder);
    } else {
        // Copies keep a read-only attribute, which would stop their deletion.
        for (const ANSI_TEXT& file : written) {
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        }
    }
    return failure;
}

// --json: what was staged and removed and every warning, or the refusals.
ANSI_TEXT JsonSummary(const ANSI_TEXT& outFolder, const PLAN& plan, const std::vector<ANSI_TEXT>& refusals, bool whole) {
    const bool written = refusals.empty();
    ANSI_TEXT json = ANSI_TEXT("{\n  \"result\": ") + (written ? "\"written\"" : "\"refused\"") +
                     ",\n  \"out\": " + JsonString(UserPath(outFolder)) +
                     ",\n  \"mode\": " + (whole ? "\"whole\"" : "\"per-file\"") + ",\n  \"staged\": [";
    const char* comma = "";
    for (std::size_t i = 0; written && i < plan.targets.size(); ++i, comma = ",") {
        json += ANSI_TEXT(comma) + "\n    {\"target\": " + JsonString(plan.targets[i]) +
                ", \"stagedName\": " + JsonString(StagedNameOf(plan.targets[i])) + "}";
    }
    json += "],\n  \"removed\": [";
    comma = "";
    for (std::size_t i = 0; written && i < plan.removals.size(); ++i, comma = ",")
        json += ANSI_TEXT(comma) + "\n    " + JsonString(plan.removals[i]);
    json += "],\n  \"warnings\": [";
    comma = "";
    for (std::size_t i = 0; written && i < plan.warnings.size(); ++i, comma = ",")
        json += ANSI_TEXT(comma) + "\n    {\"name\": " + JsonString(plan.warnings[i].name) +
                ", \"text\": " + JsonString(plan.warnings[i].text) + "}";
    json += "],\n  \"refusals\": [";
    comma = "";
    for (std::size_t i = 0; i < refusals.size(); ++i, comma = ",") json += ANSI_TEXT(comma) + "\n    " + JsonString(refusals[i]);
    return json + "]\n}\n";
}

}  // namespace

int MakeUpdate(const MAKE_UPDATE_OPTIONS& options) {
    const char* const oldArgument = options.oldFolder;
    const char* const newArgument = options.newFolder;
    const char* const outArgument = options.outFolder;
    const ANSI_TEXT oldFolder = FolderArgument(oldArgument), newFolder = FolderArgument(newArgument),
                    outFolder = FolderArgument(outArgument);
    const RELEASE_TREE oldTree = ReadReleaseTree(oldFolder), newTree = ReadReleaseTree(newFolder);
    const DWORD out = outFolder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(outFolder.c_str());
    std::vector<ANSI_TEXT> refusals;
    auto refuse = [&refusals](const ANSI_TEXT& why) {
        Complain("refused: " + why);
        refusals.push_back(why);
    };
    PLAN plan;
    const bool whole = !options.perFile;
    const auto refused = [&]() {
        if (options.json) std::fputs(JsonSummary(outFolder, plan, refusals, whole).c_str(), stdout);
        return TOOL_REFUSED;
    };
    const ANSI_TEXT give = ": give a release's data folder, the one that holds data.run";
    if (!oldTree.listed) refuse(ANSI_TEXT("OLD is not a folder: ") + Printable(oldArgument) + give);
    if (!newTree.listed) refuse(ANSI_TEXT("NEW is not a folder: ") + Printable(newArgument) + give);
    // A release's install folder in place of its data folder: the update would install into data\data.
    const char* const names[] = {"OLD", "NEW"};
    const char* const arguments[] = {oldArgument, newArgument};
    const ANSI_TEXT folders[] = {oldFolder, newFolder};
    for (int i = 0; i < 2; ++i)
        if (!folders[i].empty() && IsFolder(folders[i] + "\\data\\META-INF"))
            refuse(ANSI_TEXT(names[i]) + " is a release's install folder (it holds data\\META-INF): give its data folder, " +
                   Printable(UserPath(folders[i] + "\\data")));
    if (outFolder.empty())
        refuse(ANSI_TEXT("OUT has no Windows form: ") + Printable(outArgument) +
               ": give a path whose names hold no backslash");
    else if (out != INVALID_FILE_ATTRIBUTES &&
             ((out & FILE_ATTRIBUTE_DIRECTORY) == 0 || (out & FILE_ATTRIBUTE_REPARSE_POINT) != 0))
        refuse(ANSI_TEXT("OUT is not a folder: ") + Printable(outArgument) + ": give an empty folder or a new one");
    else if (out != INVALID_FILE_ATTRIBUTES && !IsEmptyFolder(outFolder))
        refuse(ANSI_TEXT("OUT is not empty: ") + Printable(outArgument) + ": give an empty folder or a new one" +
               (LooksLikeARelease(outFolder) ? "; it holds a release (data.run or META-INF), so the folders may be "
                                               "in another order: make-update takes OLD NEW OUT, the output last"
                                             : ""));
    const ANSI_TEXT fullOut = FullPathOf(ANSI_TEXT(LauncherPathOf(outArgument)));
    for (int i = 0; i < 2; ++i)
        if (Within(fullOut, FullPathOf(ANSI_TEXT(LauncherPathOf(arguments[i])))))
            refuse(ANSI_TEXT("OUT lies inside ") + names[i] + ", so the staged files would become part of it: give a "
                   "folder outside both releases");
    if (!refusals.empty()) return refused();

    const DESCRIPTOR oldDescriptor = ReadDescriptor(oldFolder), newDescriptor = ReadDescriptor(newFolder);
    plan = PlanUpdate(oldFolder, newFolder, outFolder, oldTree, newTree, newDescriptor);
    PlanRemovals(plan, oldFolder, outFolder, oldTree, newTree, options.keepRemoved);
    RefuseAManifestTooLarge(plan);
    WarnOfTheVersions(plan, oldDescriptor, newDescriptor);
    for (const CODE_PAGE_WARNING& warning : LegacyCodePageWarnings(plan.targets, newDescriptor.id))
        plan.warnings.push_back({warning.name, warning.text});
    for (const ANSI_TEXT& why : plan.refusals) refuse(why);
    // Warnings are of an update about to be written: after a refusal they would bury it.
    if (!refusals.empty()) return refused();
    for (const WARNING& warning : plan.warnings) Complain("warning: " + warning.text);
    const ANSI_TEXT failure = WriteUpdate(newFolder, outFolder, out != INVALID_FILE_ATTRIBUTES, plan, whole);
    if (!failure.empty()) {
        Complain(failure);
        refusals.push_back(failure);
        return refused();
    }

    if (options.json) {
        std::fputs(JsonSummary(outFolder, plan, refusals, whole).c_str(), stdout);
        return TOOL_DONE;
    }
    if (!options.quiet) {
        for (const UTF8_TEXT& target : plan.targets)
            std::printf("staged %s as %s\n", Printable(target).c_str(), Printable(StagedNameOf(target)).c_str());
        for (const UTF8_TEXT& target : plan.removals) std::printf("removes %s\n", Printable(target).c_str());
    }
    std::printf("%u file(s) staged in %s and %u removal(s), listed in %s: %s\n",
                static_cast<unsigned>(plan.targets.size()), Printable(UserPath(outFolder)).c_str(),
                static_cast<unsigned>(plan.removals.size()), kManifestName,
                whole ? "applied whole or not at all" : "applied file by file (--per-file)");
    return TOOL_DONE;
}
