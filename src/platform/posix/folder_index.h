// The names of the folders the layer resolves case in, kept in memory so that a
// name that does not stand costs no reading of its whole folder.
#pragma once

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
// several are. status is the folder's status if
// the caller has it (a folder's lstat), else null.
//
// A folder is indexed the second time one of its names is missing (one look at
// a folder costs no more than its reading). The index is kept true by the
// kernel's notices of every entry made, renamed or removed in it (inotify), the
// layer's own and any other program's, read before each answer; it belongs to
// the folder itself (device and inode), so another folder put at the same path
// has none. Where notices cannot be had, or a folder's change time moved with
// no notice (a file system that sends none for changes from elsewhere), the
// folder is read again. Memory is bounded: the least recently used indexes go first.
INDEX_ANSWER IndexedNameIgnoringCase(const std::string& folder, const struct stat* status, const std::string& name,
                                     std::string& found);

// What an index costs, for tests: the folders and names held.
struct INDEX_USAGE {
    std::size_t folders, names;
};
INDEX_USAGE FolderIndexUsage();
// Drops every index (a test starts from nothing).
void ForgetFolderIndexes();
// For tests: other bounds on the folders and names held (0, 0: the usual ones),
// and the notices that came thrown away unread, as a file system that sends
// none for a change made elsewhere would leave them.
void SetFolderIndexBounds(std::size_t folders, std::size_t names);
void DropFolderNotices();

}  // namespace posix_layer
