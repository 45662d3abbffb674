// The names of the folders the layer resolves case in, kept in memory so that a
// name that does not stand costs no reading of its whole folder.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace posix_layer {

enum class INDEX_ANSWER {
    FOUND,    // the entry that differs from the name only in case is given
    NONE,     // the folder holds no such entry
    UNKNOWN,  // no index serves the folder: the caller reads the folder itself
};

// The entry of folder (the system's form) whose name differs from name only in
// case, as a reading of the folder would give it: equal in UTF-16 once each unit
// is upper-cased as CompareStringOrdinal does, the first in byte order where
// several are. status is the folder's lstat if the caller has it, else null.
// stamp: for FOLDER_CHANGE, the index's answer (0 when no index answered).
//
// A folder is indexed the second time one of its names is missing (one look at
// a folder costs no more than its reading). The index belongs to the folder
// itself (device and inode), so another folder put at the same path has none,
// and holds the folder's change times (modification and status change, to the
// nanosecond) as they stood when it last told the folder: the layer's own
// changes keep it true (FOLDER_CHANGE); a change made any other way shows as
// other times, and the folder is read again. Memory is bounded: the least
// recently used indexes go first.
//
// Change times serve where the file system gives a change after a look at the
// times a time of its own (Linux since 6.13 does on ext4, xfs, btrfs and tmpfs,
// with fine-grained timestamps once the times were asked for); where a change
// in the same clock tick can keep the old times, a name another program makes
// in that tick is seen at the folder's next change. So is one made in the few
// microseconds between the layer's own look at a folder and its own change there.
INDEX_ANSWER IndexedNameIgnoringCase(const std::string& folder, const struct stat* status, const std::string& name,
                                     std::string& found, std::uint64_t& stamp);

// What the indexes cost, for tests: the folders and names held, and how many
// times a folder was read for one.
struct INDEX_USAGE {
    std::size_t folders, names, readings;
};
INDEX_USAGE FolderIndexUsage();
// Drops every index (a test starts from nothing).
void ForgetFolderIndexes();
// For tests: other bounds on the folders and names held (0, 0: the usual ones).
void SetFolderIndexBounds(std::size_t folders, std::size_t names);

// Around a change the layer makes to the entries of a folder: made before it,
// with the entry's path (the system's form), which checks that the index of
// its folder, if any, still tells the folder (a stamp from the resolution of
// that path, PATH_STATE::answered, spares a look); Done after the change succeeded,
// with whether the entry now stands (made, moved in) or not (removed, moved
// out). A change that failed calls nothing: the folder's times tell.
class FOLDER_CHANGE {
public:
    explicit FOLDER_CHANGE(const std::string& entry, std::uint64_t stamp = 0);
    FOLDER_CHANGE(const FOLDER_CHANGE&) = delete;
    FOLDER_CHANGE& operator=(const FOLDER_CHANGE&) = delete;
    void Done(bool stands);

private:
    std::string entry_;
    bool current_;
};

}  // namespace posix_layer
