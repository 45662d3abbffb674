#include "platform/posix/folder_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

#include "names/windows_names.h"
#include "platform/posix/posix_layer.h"

namespace posix_layer {

namespace {

// Bounds on memory (about 70 bytes a name) and on the kernel's watches.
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
    dev_t device;
    ino_t inode;
    int watch;
    timespec modified, changed;
    bool noticed = false;  // notices came since the change times were last compared
    std::uint64_t used = 0;
    NAMES names;
};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

class INDEXES {
public:
    INDEX_ANSWER Answer(const std::string& path, const struct stat* given, const std::string& name, std::string& found);
    INDEX_USAGE Usage() const { return {folders_.size(), names_}; }
    void Bound(std::size_t folders, std::size_t names) {
        mostFolders_ = folders != 0 ? folders : kMostFolders;
        mostNames_ = names != 0 ? names : kMostNames;
        MakeRoom(0, 0, nullptr);
    }
    void DropNotices() {
        alignas(inotify_event) char buffer[4096];
        while (notices_ >= 0 && read(notices_, buffer, sizeof buffer) > 0) {
        }
    }
    void Forget() {
        if (notices_ >= 0) close(notices_);
        notices_ = -1;
        folders_.clear();
        lookedAt_.clear();
        tooLarge_.clear();
        names_ = 0;
    }
    std::mutex lock;

private:
    void Drain();
    FOLDER* Built(const std::string& path, const struct stat& status);
    bool Read(const std::string& path, FOLDER& folder);
    void Add(FOLDER& folder, const std::string& name);
    void Remove(FOLDER& folder, const std::string& name);
    void Drop(FOLDER* folder, bool watched);
    void MakeRoom(std::size_t folders, std::size_t names, const FOLDER* keep);

    int notices_ = -1;
    bool noNotices_ = false;
    std::vector<std::unique_ptr<FOLDER>> folders_;
    std::vector<std::pair<dev_t, ino_t>> lookedAt_, tooLarge_;
    std::size_t names_ = 0;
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

void INDEXES::Drop(FOLDER* folder, bool watched) {
    const auto it = std::find_if(folders_.begin(), folders_.end(), [&](const auto& held) { return held.get() == folder; });
    if (it == folders_.end()) return;
    if (watched) inotify_rm_watch(notices_, folder->watch);
    names_ -= folder->names.size();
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
        Drop(oldest, true);
    }
}

// Every notice that came: the names made, moved in, moved out and removed.
void INDEXES::Drain() {
    if (notices_ < 0) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(notices_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;  // none left (EAGAIN)
        // Room was left for one more notice: none waited. One that comes later
        // is no older than this answer.
        const bool all = static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer;
        for (const char* at = buffer; at < buffer + got;) {
            const auto* notice = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + notice->len;
            if (notice->mask & IN_Q_OVERFLOW) {
                // Notices were lost: no index can be trusted.
                Forget();
                return;
            }
            const auto it = std::find_if(folders_.begin(), folders_.end(),
                                         [&](const auto& folder) { return folder->watch == notice->wd; });
            if (it == folders_.end()) continue;
            FOLDER& folder = **it;
            if (notice->mask & IN_IGNORED) {  // the folder is gone, or its file system
                Drop(&folder, false);
                continue;
            }
            folder.noticed = true;
            if (notice->len == 0) continue;
            const std::string name(notice->name);
            if (notice->mask & (IN_CREATE | IN_MOVED_TO)) Add(folder, name);
            else if (notice->mask & (IN_DELETE | IN_MOVED_FROM)) Remove(folder, name);
        }
        if (all) return;
    }
}

// The folder's names as a reading gives them, from the folder opened itself.
bool INDEXES::Read(const std::string& path, FOLDER& folder) {
    names_ -= folder.names.size();
    folder.names.clear();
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
    if (notices_ < 0 && !noNotices_) {
        notices_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        noNotices_ = notices_ < 0;
    }
    if (notices_ < 0) return nullptr;
    MakeRoom(1, 0, nullptr);
    // Watched before it is read: a name made meanwhile comes as a notice too.
    const int watch = inotify_add_watch(notices_, path.c_str(),
                                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR);
    if (watch < 0) return nullptr;
    // The same watch for another index: that folder is gone, and its inode is this one's.
    for (const auto& folder : folders_)
        if (folder->watch == watch) {
            Drop(folder.get(), false);
            break;
        }
    auto folder = std::make_unique<FOLDER>();
    folder->device = status.st_dev;
    folder->inode = status.st_ino;
    folder->watch = watch;
    folder->modified = status.st_mtim;
    folder->changed = status.st_ctim;
    if (!Read(path, *folder)) {
        names_ -= folder->names.size();
        inotify_rm_watch(notices_, watch);
        return nullptr;
    }
    folders_.push_back(std::move(folder));
    MakeRoom(0, 0, folders_.back().get());
    return folders_.back().get();
}

INDEX_ANSWER INDEXES::Answer(const std::string& path, const struct stat* given, const std::string& name,
                             std::string& found) {
    std::u16string wanted;
    if (!FoldedUnits(name, wanted)) return INDEX_ANSWER::NONE;
    Drain();
    MakeRoom(0, 0, nullptr);  // names that came with the notices
    struct stat status;
    if (given == nullptr || !S_ISDIR(given->st_mode)) {
        if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return INDEX_ANSWER::UNKNOWN;
        given = &status;
    }
    const auto it = std::find_if(folders_.begin(), folders_.end(), [&](const auto& folder) {
        return folder->device == given->st_dev && folder->inode == given->st_ino;
    });
    FOLDER* folder = it == folders_.end() ? nullptr : it->get();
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
            remember(tooLarge_);  // or not to be watched: read as it stands from now on
            return INDEX_ANSWER::UNKNOWN;
        }
    } else if (!SameTime(given->st_mtim, folder->modified) || !SameTime(given->st_ctim, folder->changed)) {
        // Changed with no notice: read it again.
        if (!folder->noticed && !Read(path, *folder)) {
            Drop(folder, true);
            return INDEX_ANSWER::UNKNOWN;
        }
        folder->modified = given->st_mtim;
        folder->changed = given->st_ctim;
    }
    folder->noticed = false;
    folder->used = ++clock_;
    const std::string* first = nullptr;
    const auto range = folder->names.equal_range(name);
    for (auto entry = range.first; entry != range.second; ++entry)
        if (first == nullptr || *entry < *first) first = &*entry;
    if (first == nullptr) return INDEX_ANSWER::NONE;
    found = *first;
    return INDEX_ANSWER::FOUND;
}

INDEXES& Indexes() {
    static INDEXES indexes;
    return indexes;
}

}  // namespace

INDEX_ANSWER IndexedNameIgnoringCase(const std::string& folder, const struct stat* status, const std::string& name,
                                     std::string& found) {
    // The caller's errno and last error stay as they were.
    const int error = errno;
    const DWORD lastError = GetLastError();
    INDEX_ANSWER answer;
    {
        INDEXES& indexes = Indexes();
        std::lock_guard<std::mutex> hold(indexes.lock);
        answer = indexes.Answer(folder, status, name, found);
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

void DropFolderNotices() {
    INDEXES& indexes = Indexes();
    std::lock_guard<std::mutex> hold(indexes.lock);
    indexes.DropNotices();
}

}  // namespace posix_layer
