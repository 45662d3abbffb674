#include "platform/posix/folder_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "names/windows_names.h"
#include "platform/posix/posix_layer.h"

namespace posix_layer {

namespace {

// The folders' change times tell what changed, not the kernel's notices
// (inotify): an instance with one watch cost its process 6 to 13 ms at exit
// here, more than a whole start of the launcher.

// Bounds on memory: about 70 bytes a name.
constexpr std::size_t kMostFolders = 1024;
constexpr std::size_t kMostNames = 100000;
// Folders looked at once and not yet indexed.
constexpr std::size_t kRememberedFolders = 1024;

// The name's UTF-16 units, each upper-cased as CompareStringOrdinal does when it
// ignores case; false for bytes that are not UTF-8, which no name can equal.
bool FoldedUnits(std::string_view name, std::u16string& units) {
    units.clear();
    if (name.empty()) return false;
    if (!HoldsNonAsciiBytes(name)) {
        for (const char c : name) units += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return true;
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0) return false;
    units.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                        reinterpret_cast<LPWSTR>(&units[0]), length);
    for (char16_t& unit : units) unit = UpperCaseUnit(unit);
    return true;
}

struct FOLDED_HASH {
    std::size_t operator()(const std::string& name) const {
        std::u16string units;
        FoldedUnits(name, units);
        std::uint64_t hash = 14695981039346656037ull;
        for (const char16_t unit : units) hash = (hash ^ unit) * 1099511628211ull;
        return static_cast<std::size_t>(hash);
    }
};

struct FOLDED_EQUAL {
    bool operator()(const std::string& one, const std::string& other) const {
        std::u16string a, b;
        return FoldedUnits(one, a) && FoldedUnits(other, b) && a == b;
    }
};

// Names that fold alike are one key: a POSIX folder may hold "a.txt" and "A.txt".
using NAMES = std::unordered_multiset<std::string, FOLDED_HASH, FOLDED_EQUAL>;

struct FOLDER {
    std::string path;  // as last reached
    dev_t device;
    ino_t inode;
    timespec modified, changed;
    std::uint64_t used = 0;
    NAMES names;
};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool Current(const FOLDER& folder, const struct stat& status) {
    return status.st_dev == folder.device && status.st_ino == folder.inode && SameTime(status.st_mtim, folder.modified) &&
           SameTime(status.st_ctim, folder.changed);
}

void Record(FOLDER& folder, const struct stat& status) {
    folder.device = status.st_dev;
    folder.inode = status.st_ino;
    folder.modified = status.st_mtim;
    folder.changed = status.st_ctim;
}

// The folder that holds an entry, in the form the resolution reaches it by.
std::string FolderOf(const std::string& entry) {
    std::size_t end = entry.size();
    while (end > 1 && entry[end - 1] == '/') --end;
    const std::size_t slash = entry.find_last_of('/', end - 1);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : entry.substr(0, slash);
}

std::string NameOf(const std::string& entry) {
    std::size_t end = entry.size();
    while (end > 1 && entry[end - 1] == '/') --end;
    const std::size_t slash = entry.find_last_of('/', end - 1);
    return entry.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));
}

class INDEXES {
public:
    INDEX_ANSWER Answer(const std::string& path, const struct stat* given, const std::string& name, std::string& found,
                        std::uint64_t& stamp);
    bool Before(const std::string& entry, std::uint64_t stamp);
    void After(const std::string& entry, bool stands);
    INDEX_USAGE Usage() const { return {folders_.size(), names_, readings_}; }
    void Bound(std::size_t folders, std::size_t names) {
        mostFolders_ = folders != 0 ? folders : kMostFolders;
        mostNames_ = names != 0 ? names : kMostNames;
        MakeRoom(0, 0, nullptr);
    }
    void Forget() {
        folders_.clear();
        byPath_.clear();
        byIdentity_.clear();
        lookedAt_.clear();
        tooLarge_.clear();
        names_ = 0;
    }
    std::mutex lock;

private:
    FOLDER* Built(const std::string& path, const struct stat& status);
    bool Read(const std::string& path, FOLDER& folder);
    void Add(FOLDER& folder, const std::string& name);
    void Remove(FOLDER& folder, const std::string& name);
    void Drop(FOLDER* folder);
    void MakeRoom(std::size_t folders, std::size_t names, const FOLDER* keep);
    FOLDER* ByPath(const std::string& path) const {
        const auto it = byPath_.find(path);
        return it == byPath_.end() ? nullptr : it->second;
    }
    FOLDER* ByIdentity(const struct stat& status) const {
        const auto it = byIdentity_.find({status.st_dev, status.st_ino});
        return it == byIdentity_.end() ? nullptr : it->second;
    }
    void Reached(FOLDER& folder, const std::string& path) {
        if (folder.path == path) return;
        const auto it = byPath_.find(folder.path);
        if (it != byPath_.end() && it->second == &folder) byPath_.erase(it);
        folder.path = path;
        byPath_[path] = &folder;
    }

    std::vector<std::unique_ptr<FOLDER>> folders_;
    std::unordered_map<std::string, FOLDER*> byPath_;
    std::map<std::pair<dev_t, ino_t>, FOLDER*> byIdentity_;
    std::vector<std::pair<dev_t, ino_t>> lookedAt_, tooLarge_;
    std::size_t names_ = 0, readings_ = 0;
    std::uint64_t clock_ = 0;
    std::size_t mostFolders_ = kMostFolders, mostNames_ = kMostNames;
};

void INDEXES::Add(FOLDER& folder, const std::string& name) {
    // What a listing leaves out, or no name can equal, is never found.
    if (name == "." || name == ".." || name.find('\\') != std::string::npos) return;
    std::u16string units;
    if (!FoldedUnits(name, units)) return;
    const auto range = folder.names.equal_range(name);
    if (std::any_of(range.first, range.second, [&](const std::string& held) { return held == name; })) return;
    folder.names.insert(name);
    ++names_;
}

void INDEXES::Remove(FOLDER& folder, const std::string& name) {
    const auto range = folder.names.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        if (*it != name) continue;
        folder.names.erase(it);
        --names_;
        return;
    }
}

void INDEXES::Drop(FOLDER* folder) {
    const auto it = std::find_if(folders_.begin(), folders_.end(), [&](const auto& held) { return held.get() == folder; });
    if (it == folders_.end()) return;
    names_ -= folder->names.size();
    const auto path = byPath_.find(folder->path);
    if (path != byPath_.end() && path->second == folder) byPath_.erase(path);
    byIdentity_.erase({folder->device, folder->inode});
    folders_.erase(it);
}

// Drops the least recently used indexes until folders more indexes and names
// more names fit.
void INDEXES::MakeRoom(std::size_t folders, std::size_t names, const FOLDER* keep) {
    while (!folders_.empty() && (folders_.size() + folders > mostFolders_ || names_ + names > mostNames_)) {
        FOLDER* oldest = nullptr;
        for (const auto& folder : folders_)
            if (folder.get() != keep && (oldest == nullptr || folder->used < oldest->used)) oldest = folder.get();
        if (oldest == nullptr) return;
        Drop(oldest);
    }
}

// The folder's names as a reading gives them, from the folder opened itself,
// which must be the one whose status the index holds.
bool INDEXES::Read(const std::string& path, FOLDER& folder) {
    names_ -= folder.names.size();
    folder.names.clear();
    ++readings_;
    DIR* listing = opendir(path.c_str());
    if (listing == nullptr) return false;
    struct stat status;
    bool ok = fstat(dirfd(listing), &status) == 0 && status.st_dev == folder.device && status.st_ino == folder.inode;
    while (ok) {
        errno = 0;
        const dirent* entry = readdir(listing);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        Add(folder, entry->d_name);
        ok = folder.names.size() <= mostNames_;
    }
    closedir(listing);
    return ok;
}

FOLDER* INDEXES::Built(const std::string& path, const struct stat& status) {
    MakeRoom(1, 0, nullptr);
    auto folder = std::make_unique<FOLDER>();
    // The status is taken before the reading: a change during it shows as a
    // newer change time at the next answer.
    Record(*folder, status);
    if (!Read(path, *folder)) {
        names_ -= folder->names.size();
        return nullptr;
    }
    FOLDER* built = folder.get();
    folders_.push_back(std::move(folder));
    byIdentity_[{built->device, built->inode}] = built;
    Reached(*built, path);
    MakeRoom(0, 0, built);
    return built;
}

INDEX_ANSWER INDEXES::Answer(const std::string& path, const struct stat* given, const std::string& name,
                             std::string& found, std::uint64_t& stamp) {
    std::u16string wanted;
    if (!FoldedUnits(name, wanted)) return INDEX_ANSWER::NONE;
    struct stat status;
    if (given == nullptr || !S_ISDIR(given->st_mode)) {
        if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return INDEX_ANSWER::UNKNOWN;
        given = &status;
    }
    FOLDER* folder = ByIdentity(*given);
    if (folder == nullptr) {
        const std::pair<dev_t, ino_t> identity(given->st_dev, given->st_ino);
        const auto remember = [&](std::vector<std::pair<dev_t, ino_t>>& folders) {
            if (folders.size() == kRememberedFolders) folders.erase(folders.begin());
            folders.push_back(identity);
        };
        if (std::find(tooLarge_.begin(), tooLarge_.end(), identity) != tooLarge_.end()) return INDEX_ANSWER::UNKNOWN;
        if (std::find(lookedAt_.begin(), lookedAt_.end(), identity) == lookedAt_.end()) {
            remember(lookedAt_);
            return INDEX_ANSWER::UNKNOWN;
        }
        folder = Built(path, *given);
        if (folder == nullptr) {
            remember(tooLarge_);  // read as it stands from now on
            return INDEX_ANSWER::UNKNOWN;
        }
    } else if (!Current(*folder, *given)) {
        // Changed by another program (or by a way the layer did not see): read again.
        Record(*folder, *given);
        if (!Read(path, *folder)) {
            Drop(folder);
            return INDEX_ANSWER::UNKNOWN;
        }
    }
    Reached(*folder, path);
    folder->used = stamp = ++clock_;
    const std::string* first = nullptr;
    const auto range = folder->names.equal_range(name);
    for (auto entry = range.first; entry != range.second; ++entry)
        if (first == nullptr || *entry < *first) first = &*entry;
    if (first == nullptr) return INDEX_ANSWER::NONE;
    found = *first;
    return INDEX_ANSWER::FOUND;
}

// Whether the index of the folder holding entry, if there is one, still tells
// the folder as it stands, just before the layer changes it. The answer that
// resolved this very path in the same call (stamp), with no index used since, counts.
bool INDEXES::Before(const std::string& entry, std::uint64_t stamp) {
    FOLDER* folder = ByPath(FolderOf(entry));
    if (folder == nullptr) return false;
    if (stamp != 0 && folder->used == stamp && clock_ == stamp) return true;
    struct stat status;
    if (stat(folder->path.c_str(), &status) == 0 && Current(*folder, status)) return true;
    Drop(folder);
    return false;
}

// After the layer's own change of entry: the index takes it and the folder's new
// change times, if it told the folder as it stood before.
void INDEXES::After(const std::string& entry, bool stands) {
    FOLDER* folder = ByPath(FolderOf(entry));
    if (folder == nullptr) return;
    struct stat status;
    if (stat(folder->path.c_str(), &status) != 0 || status.st_dev != folder->device || status.st_ino != folder->inode) {
        Drop(folder);
        return;
    }
    if (stands) Add(*folder, NameOf(entry));
    else Remove(*folder, NameOf(entry));
    Record(*folder, status);
    folder->used = ++clock_;
    MakeRoom(0, 0, folder);
    if (folder->names.size() > mostNames_) Drop(folder);
}

INDEXES& Indexes() {
    static INDEXES indexes;
    return indexes;
}

}  // namespace

INDEX_ANSWER IndexedNameIgnoringCase(const std::string& folder, const struct stat* status, const std::string& name,
                                     std::string& found, std::uint64_t& stamp) {
    stamp = 0;
    // The caller's errno and last error stay as they were.
    const int error = errno;
    const DWORD lastError = GetLastError();
    INDEX_ANSWER answer;
    {
        INDEXES& indexes = Indexes();
        std::lock_guard<std::mutex> hold(indexes.lock);
        answer = indexes.Answer(folder, status, name, found, stamp);
    }
    SetLastError(lastError);
    errno = error;
    return answer;
}

INDEX_USAGE FolderIndexUsage() {
    INDEXES& indexes = Indexes();
    std::lock_guard<std::mutex> hold(indexes.lock);
    return indexes.Usage();
}

void ForgetFolderIndexes() {
    INDEXES& indexes = Indexes();
    std::lock_guard<std::mutex> hold(indexes.lock);
    indexes.Forget();
}

void SetFolderIndexBounds(std::size_t folders, std::size_t names) {
    INDEXES& indexes = Indexes();
    std::lock_guard<std::mutex> hold(indexes.lock);
    indexes.Bound(folders, names);
}

FOLDER_CHANGE::FOLDER_CHANGE(const std::string& entry, std::uint64_t stamp) : entry_(entry) {
    const int error = errno;
    INDEXES& indexes = Indexes();
    std::lock_guard<std::mutex> hold(indexes.lock);
    current_ = indexes.Before(entry_, stamp);
    errno = error;
}

void FOLDER_CHANGE::Done(bool stands) {
    if (!current_) return;
    current_ = false;
    const int error = errno;
    INDEXES& indexes = Indexes();
    std::lock_guard<std::mutex> hold(indexes.lock);
    indexes.After(entry_, stands);
    errno = error;
}

}  // namespace posix_layer
