// The update step over arbitrary manifests and staged files, in a small install
// and per-user tree with a sibling tree of files, folders and links around them.
// Oracle: after every input, nothing outside the data tree and the staging
// folder was made, changed or deleted, but for the step's record beside the
// staging folder; a step that loaded a manifest left a record that reads back
// with one count for each entry, within its bound, and no temporary; one that
// did not left none; and nothing crashed (the runner bounds the memory).
//
// Input: the manifest, then each staged file as "\n--- <name>\n<bytes>". A "\"
// in a name stands for a subfolder of the staging folder, where the staged name
// of a target holding "\" leads.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "support/test_support.h"
#include "update/staged_update.h"
#include "update/update_record.h"

namespace {

constexpr std::string_view kNextFile = "\n--- ";
constexpr int kMostStagedFiles = 8;

// The same file, kind, link count, size and times.
bool SameEntry(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_nlink == b.st_nlink && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool ChangedLater(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// The names in folder, but for the one entry left out.
std::set<fs::path> NamesIn(const fs::path& folder, const fs::path& leftOut) {
    std::set<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path() != leftOut) names.insert(entry.path().filename());
    return names;
}

struct TREES {
    TEMP_FOLDER temp;
    const fs::path outside = temp.Path() / "outside";
    const fs::path install = temp.Path() / "install";
    const fs::path data = install / "data";
    const fs::path appData = temp.Path() / "AppData" / "app";
    const fs::path localStore = appData / "Local Store";
    const fs::path staging = localStore / "update";
    // Every entry outside data and the staging folder, as lstat sees it: cheap to
    // compare after every input, yet any change to an entry (a write, a rename, new
    // attributes) sets its change time, and any entry made or deleted in a folder
    // sets the folder's. The two folders holding data and the staging folder
    // change with them, so those are compared by what else they hold.
    std::vector<std::pair<fs::path, struct stat>> stamps;
    std::set<fs::path> installHolds, localStoreHolds;

    TREES() {
        WriteBytes(temp.Path() / "x", "where ../../x leads");
        WriteBytes(outside / "keep.txt", "outside");
        WriteBytes(outside / "folder" / "deep.txt", "deep");
        fs::create_directory_symlink(data, outside / "data-link");
        fs::create_symlink(outside / "keep.txt", outside / "file-link");
        WriteBytes(install / "launcher", "the launcher");
        WriteBytes(appData / "keep.txt", "per-user");
        WriteBytes(localStore / "restart", "1");
        WriteBytes(localStore / "other.txt", "other");
        WriteBytes(appData.parent_path() / "other-app" / "Local Store" / "update" / "a.txt", "another application's");
        Reset();

        timespec newest = {};
        stamps.push_back({temp.Path(), {}});
        for (const auto& [path, what] : TreeOf(temp.Path(), {data, staging}))
            stamps.push_back({temp.Path() / path, {}});
        for (auto& [path, status] : stamps) {
            lstat(path.c_str(), &status);
            if (ChangedLater(status.st_ctim, newest)) newest = status.st_ctim;
        }
        installHolds = NamesIn(install, data);
        localStoreHolds = NamesIn(localStore, staging);
        // The file system's clock may be coarse: wait until a change made now would
        // show a later time than any entry has, so no change can pass for the old state.
        const fs::path probe = data / "a.txt";
        struct stat probed = {};
        while (!ChangedLater(probed.st_ctim, newest)) {
            utimensat(AT_FDCWD, probe.c_str(), nullptr, 0);
            lstat(probe.c_str(), &probed);
        }
    }

    // The data tree as each input finds it: a few files, a folder, and links out.
    void Reset() const {
        RemoveTreeForcibly(data);
        RemoveTreeForcibly(staging);
        fs::remove(localStore / "update.log");
        WriteBytes(data / "a.txt", "old a");
        WriteBytes(data / "img" / "b.png", "old b");
        fs::create_directory_symlink(outside / "folder", data / "out");
        fs::create_symlink(outside / "keep.txt", data / "keep.lnk");
    }

    // False, with the entries that differ on standard error, when anything
    // outside data and the staging folder was made, changed or deleted.
    bool OutsideIsAsBefore() const {
        bool same = true;
        for (const auto& [path, before] : stamps) {
            struct stat now;
            const bool skipTimes = path == install || path == localStore;
            if (lstat(path.c_str(), &now) != 0 ||
                (skipTimes ? now.st_ino != before.st_ino || now.st_mode != before.st_mode : !SameEntry(now, before))) {
                std::fprintf(stderr, "changed or deleted: %s\n", path.c_str());
                same = false;
            }
        }
        std::set<fs::path> localStoreNow = NamesIn(localStore, staging);
        localStoreNow.erase("update.log");
        if (NamesIn(install, data) != installHolds || localStoreNow != localStoreHolds) {
            std::fprintf(stderr, "made or deleted: an entry beside data or the staging folder\n");
            same = false;
        }
        return same;
    }
};

// The staged name as a path below the staging folder, or nothing when it would
// not stay there as one file.
std::optional<fs::path> BelowStaging(std::string_view name) {
    fs::path relative;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('\\', start), name.size());
        const std::string_view component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == ".." || component.size() > 255 ||
            component.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
            return std::nullopt;
        relative /= std::string(component);
        start = end + 1;
    }
    return relative;
}

void Stage(const TREES& trees, std::string_view input) {
    std::size_t at = input.find(kNextFile);
    WriteBytes(trees.staging / "config.xml", std::string(input.substr(0, at)));
    for (int files = 0; files < kMostStagedFiles && at != std::string_view::npos; ++files) {
        const std::size_t start = at + kNextFile.size();
        at = input.find(kNextFile, start);
        const std::string_view file = input.substr(start, at == std::string_view::npos ? at : at - start);
        const std::size_t nameEnd = std::min(file.find('\n'), file.size());
        const std::optional<fs::path> relative = BelowStaging(file.substr(0, nameEnd));
        if (!relative) continue;
        try {
            WriteBytes(trees.staging / *relative, std::string(file.substr(std::min(nameEnd + 1, file.size()))));
        } catch (const std::exception&) {
            // A file in the way of the name's folders: not staged.
        }
    }
    // Links out of the staging folder, made after the files so that staging a
    // file never writes through one; a name the input took keeps its file.
    std::error_code taken;
    fs::create_directory_symlink(trees.outside / "folder", trees.staging / "out", taken);
    fs::create_symlink(trees.outside / "keep.txt", trees.staging / "keep.lnk", taken);
}

// The record the step left: there exactly when a manifest stood, and then
// whole, within its bound, with a count for each entry (none where it did not load).
bool RecordIsTrue(const TREES& trees, const XML& manifest, const UPDATE_RECORD& record) {
    const std::optional<std::string> text = ReadBytes(trees.localStore / "update.log");
    if (fs::exists(fs::symlink_status(trees.localStore / "update.log.tmp"))) {
        std::fprintf(stderr, "the record's temporary stayed\n");
        return false;
    }
    if (!record.Begun()) {
        if (text) std::fprintf(stderr, "a record without a manifest that loaded\n");
        return !text;
    }
    // A manifest that stands and does not load is recorded too, with no entry.
    const bool loaded = manifest.IsLoaded();
    std::size_t entries = 0;
    if (loaded)
        for (pugi::xml_node node = FirstManifestEntry(manifest); node; node = node.next_sibling()) ++entries;
    const std::optional<READ_UPDATE_RECORD> read = text ? ParseUpdateRecord(*text) : std::nullopt;
    // Moved and removed entries may go unlisted past the first bound; every other one is listed.
    const bool whole = read && text->size() <= kLargestUpdateRecord &&
                       read->moved + read->removed + read->kept + read->skipped == entries &&
                       (read->entriesLeftOut ? read->entries.size() < entries : read->entries.size() == entries) &&
                       (loaded || (read->steps.size() == 1 && read->steps[0].heldBackWord == "does-not-load"));
    if (!whole) std::fprintf(stderr, "the record does not tell each of %zu entries\n", entries);
    return whole;
}

}  // namespace

// Sleep(DWORD), for the calls of the step only (the link wraps them): it waits
// between retries of a move that fails as if a file were in use, which a folder
// in the way does too. No other program holds a file here, and real waits of up
// to seconds an input would only slow the run.
extern "C" void __wrap__Z5Sleepj(DWORD) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const TREES trees;
    Stage(trees, std::string_view(reinterpret_cast<const char*>(bytes), size));
    XML xml;
    UPDATE_RECORD record;
    try {
        ApplyStagedUpdate(LauncherPath(trees.install) + "\\", LauncherPath(trees.appData), xml, record);
    } catch (XML_ERROR* error) {
        delete error;
    }
    WriteUpdateRecord(LauncherPath(trees.localStore), record, false);
    if (!trees.OutsideIsAsBefore() || !RecordIsTrue(trees, xml, record)) std::abort();
    trees.Reset();
    return 0;
}
