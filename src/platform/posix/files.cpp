// Files and folders, with the Windows rules the launcher meets: a read-only file
// cannot be deleted or replaced, nor a read-only folder removed; a folder is never
// replaced or merged by a move; a symbolic link is reported as a reparse point
// and removed as a link; a move across file systems copies and then deletes,
// and is refused without MOVEFILE_COPY_ALLOWED. A file the system holds in use
// (a registered font) is neither moved, replaced nor deleted. What is neither a regular file, a
// folder nor a link (a FIFO, a socket, a device node) is a device to Windows: it
// is never opened, moved or copied as a file, and opening it never blocks.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "names/windows_names.h"
#include "platform/posix/folder_index.h"
#include "platform/posix/posix_layer.h"

using namespace posix_layer;

posix_layer::FILE_HANDLE::~FILE_HANDLE() { close(fd); }

namespace {

FILE_HANDLE* AsFile(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    return dynamic_cast<FILE_HANDLE*>(static_cast<HANDLE_OBJECT*>(handle));
}

bool IsFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsReadOnly(const struct stat& status) { return (status.st_mode & S_IWUSR) == 0; }

bool IsFileSystemObject(const struct stat& status) {
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode);
}

// Opens a regular file for reading without ever blocking on a FIFO; -1 for
// anything else.
int OpenRegularForReading(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

bool CopyBytes(int in, int out) {
    char block[65536];
    for (;;) {
        const ssize_t got = read(in, block, sizeof block);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, block + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR) return false;
            if (put > 0) done += put;
        }
    }
}

// Writes the whole of source to target through a fresh temporary file beside it,
// made exclusively so that nothing already standing there is written through.
// The temporary name is short, so a target whose name is near the file system's
// limit still fits.
bool CopyFileContents(const std::string& source, const std::string& target, mode_t mode) {
    const int in = OpenRegularForReading(source);
    if (in < 0) return false;
    const std::size_t slash = target.find_last_of('/');
    std::string temporary = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "~mvXXXXXX";
    const int out = mkostemp(&temporary[0], O_CLOEXEC);
    bool ok = out >= 0 && fchmod(out, mode & 07777) == 0 && CopyBytes(in, out);
    close(in);
    if (out < 0) return false;
    if (close(out) != 0) ok = false;
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

}  // namespace

namespace {

// DELETE access needs what deleting needs here: the right to change the folder
// (and in a sticky folder to own the file or the folder), no right on the file.
bool MayDelete(const std::string& system, const struct stat& status) {
    const std::size_t slash = system.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : system.substr(0, slash);
    struct stat folderStatus;
    const uid_t user = geteuid();
    const bool mayChange =
        faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 && stat(folder.c_str(), &folderStatus) == 0;
    return mayChange &&
           !((folderStatus.st_mode & S_ISVTX) != 0 && user != 0 && user != status.st_uid && user != folderStatus.st_uid);
}

}  // namespace

// No share modes are kept: natively nothing holds a file without sharing.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flagsAndAttributes,
                   HANDLE) {
    if (Tracing()) TRACED_CALL("kernel32.CreateFileA", {TRACED_CALL::Text(path), TRACED_CALL::Value(access)});
    PATH_STATE state;
    const std::string system = ToSystemPath(path, state);
    // Asked for no data, only what it is or for deletion: a folder may be opened
    // so with backup semantics, and a link itself with FILE_FLAG_OPEN_REPARSE_POINT.
    if ((access & (GENERIC_READ | GENERIC_WRITE)) == 0) {
        if (disposition != OPEN_EXISTING) {
            Fail(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        const bool itself = (flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
        // "x/" would follow a link x, which Windows opens itself.
        std::string entry = system;
        while (itself && entry.size() > 1 && entry.back() == '/') entry.pop_back();
        const int fd = open(entry.c_str(), O_PATH | O_CLOEXEC | (itself ? O_NOFOLLOW : 0));
        if (fd < 0) {
            FailWithErrno(errno);
            return INVALID_HANDLE_VALUE;
        }
        struct stat status;
        const bool opened = fstat(fd, &status) == 0 && IsFileSystemObject(status) &&
                            (!S_ISDIR(status.st_mode) || (flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0) &&
                            ((access & DELETE) == 0 ||
                             ((S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) && MayDelete(entry, status))) &&
                            ((access & FILE_ADD_FILE) == 0 ||
                             (S_ISDIR(status.st_mode) && faccessat(AT_FDCWD, entry.c_str(), W_OK | X_OK, AT_EACCESS) == 0));
        if (!opened) {
            close(fd);
            Fail(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        return new FILE_HANDLE(fd, entry);
    }
    struct stat existing;
    if (StatOf(system, state, existing) == 0 && S_ISDIR(existing.st_mode)) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC | O_NONBLOCK;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) flags |= O_RDWR;
    else if (access & GENERIC_WRITE) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    if (flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) flags |= O_NOFOLLOW;
    if (disposition == CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
    else if (disposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
    else if (disposition != OPEN_EXISTING) {
        Fail(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    FOLDER_CHANGE change(system, state.answered);
    const int fd = open(system.c_str(), flags, 0666);
    if (fd < 0) {
        if (errno == EEXIST) Fail(ERROR_FILE_EXISTS);
        else FailWithErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    if (flags & O_CREAT) change.Done(true);
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ((access & DELETE) != 0 && !MayDelete(system, status))) {
        close(fd);
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return new FILE_HANDLE(fd, system);
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    FILE_HANDLE* file = AsFile(handle);
    struct stat status;
    if (file == nullptr || fstat(file->fd, &status) != 0) {
        Fail(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<unsigned long long>(status.st_size);
    if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
    FILE_HANDLE* file = AsFile(handle);
    if (read != nullptr) *read = 0;
    if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
    DWORD done = 0;
    while (done < toRead) {
        const ssize_t got = ::read(file->fd, static_cast<char*>(buffer) + done, toRead - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FailWithErrno(errno);
        if (got == 0) break;
        done += static_cast<DWORD>(got);
    }
    if (read != nullptr) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
    FILE_HANDLE* file = AsFile(handle);
    if (written != nullptr) *written = 0;
    if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
    DWORD done = 0;
    while (done < toWrite) {
        const ssize_t put = write(file->fd, static_cast<const char*>(buffer) + done, toWrite - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return FailWithErrno(errno);
        done += static_cast<DWORD>(put);
    }
    if (written != nullptr) *written = done;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    TRACED_CALL call("kernel32.FlushFileBuffers", {TRACED_CALL::Value(handle)});
    FILE_HANDLE* file = AsFile(handle);
    if (file == nullptr) return call.Return(Fail(ERROR_INVALID_HANDLE));
    return call.Return(fsync(file->fd) == 0 ? TRUE : FailWithErrno(errno));
}

BOOL DeleteFileA(LPCSTR path) {
    if (Tracing()) TRACED_CALL("kernel32.DeleteFileA", {TRACED_CALL::Text(path)});
    PATH_STATE state;
    const std::string system = ToSystemPath(path, state);
    struct stat status;
    if (LstatOf(system, state, status) != 0) return FailWithErrno(errno);
    if (S_ISDIR(status.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (IsHeld(status)) return Fail(ERROR_SHARING_VIOLATION);
    // A link to a folder goes with RemoveDirectoryA, as on Windows.
    if (S_ISLNK(status.st_mode) && IsFolder(system)) return Fail(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(status.st_mode) && IsReadOnly(status)) return Fail(ERROR_ACCESS_DENIED);
    FOLDER_CHANGE change(system);
    if (unlink(system.c_str()) != 0) return FailWithErrno(errno);
    change.Done(false);
    return TRUE;
}

DWORD posix_layer::AttributesFrom(const struct stat& status, const std::string& path) {
    DWORD attributes = 0;
    if (S_ISLNK(status.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        if (IsFolder(path)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        if (S_ISDIR(status.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
        if (IsReadOnly(status)) attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

DWORD GetFileAttributesA(LPCSTR path) {
    if (Tracing()) TRACED_CALL("kernel32.GetFileAttributesA", {TRACED_CALL::Text(path)});
    PATH_STATE state;
    std::string system = ToSystemPath(path, state);
    // "x\" names x itself, a link included, and only when x is a folder.
    bool trailing = false;
    while (system.size() > 1 && system.back() == '/') {
        system.pop_back();
        trailing = true;
        state.known = false;  // the lstat was of "x/"
    }
    struct stat status;
    if (LstatOf(system, state, status) != 0) {
        FailWithErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (trailing && !IsFolder(system)) {
        Fail(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesFrom(status, system);
}

BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
    FILE_HANDLE* file = AsFile(handle);
    struct stat status;
    if (file == nullptr || information == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (fstat(file->fd, &status) != 0) return FailWithErrno(errno);
    std::memset(information, 0, sizeof *information);
    information->dwFileAttributes = AttributesFrom(status, file->path);
    information->dwVolumeSerialNumber = static_cast<DWORD>(status.st_dev);
    const auto size = S_ISREG(status.st_mode) ? static_cast<unsigned long long>(status.st_size) : 0ull;
    information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(size);
    // A POSIX folder counts its subfolders' ".." among its links; a Windows one has one name.
    information->nNumberOfLinks = S_ISDIR(status.st_mode) ? 1 : static_cast<DWORD>(status.st_nlink);
    information->nFileIndexHigh = static_cast<DWORD>(static_cast<unsigned long long>(status.st_ino) >> 32);
    information->nFileIndexLow = static_cast<DWORD>(status.st_ino);
    return TRUE;
}

// A symbolic link is this layer's only reparse point.
BOOL GetFileInformationByHandleEx(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size) {
    FILE_HANDLE* file = AsFile(handle);
    if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (kind != FileAttributeTagInfo || information == nullptr || size < sizeof(FILE_ATTRIBUTE_TAG_INFO))
        return Fail(ERROR_INVALID_PARAMETER);
    struct stat status;
    if (fstat(file->fd, &status) != 0) return FailWithErrno(errno);
    auto* tag = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(information);
    tag->FileAttributes = AttributesFrom(status, file->path);
    tag->ReparseTag = S_ISLNK(status.st_mode) ? IO_REPARSE_TAG_SYMLINK : 0;
    return TRUE;
}

// Only the read-only attribute has a POSIX counterpart: the owner's write bit.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
    if (Tracing()) TRACED_CALL("kernel32.SetFileAttributesA", {TRACED_CALL::Text(path), TRACED_CALL::Value(attributes)});
    PATH_STATE state;
    const std::string system = ToSystemPath(path, state);
    struct stat status;
    if (LstatOf(system, state, status) != 0) return FailWithErrno(errno);
    if (S_ISLNK(status.st_mode) || !IsFileSystemObject(status)) return TRUE;
    mode_t mode = status.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(S_IWUSR)) : (mode | S_IWUSR);
    return chmod(system.c_str(), mode) == 0 ? TRUE : FailWithErrno(errno);
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    if (Tracing()) TRACED_CALL("kernel32.CreateDirectoryA", {TRACED_CALL::Text(path)});
    PATH_STATE state;
    const std::string system = ToSystemPath(path, state);
    FOLDER_CHANGE change(system, state.answered);
    if (mkdir(system.c_str(), 0777) != 0) return FailWithErrno(errno);
    change.Done(true);
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
    if (Tracing()) TRACED_CALL("kernel32.RemoveDirectoryA", {TRACED_CALL::Text(path)});
    std::string system = ToSystemPath(path);
    while (system.size() > 1 && system.back() == '/') system.pop_back();
    struct stat status;
    if (lstat(system.c_str(), &status) != 0) return FailWithErrno(errno);
    FOLDER_CHANGE change(system);
    if (S_ISLNK(status.st_mode)) {
        if (!IsFolder(system) || unlink(system.c_str()) != 0) return Fail(ERROR_ACCESS_DENIED);
    } else {
        if (S_ISDIR(status.st_mode) && IsReadOnly(status)) return Fail(ERROR_ACCESS_DENIED);
        if (rmdir(system.c_str()) != 0) return FailWithErrno(errno);
    }
    change.Done(false);
    return TRUE;
}

namespace {
BOOL MoveFileUntraced(LPCSTR from, LPCSTR to, DWORD flags) {
    PATH_STATE fromState, toState;
    const std::string source = ToSystemPath(from, fromState);
    const std::string target = ToSystemPath(to, toState);
    struct stat sourceStatus, targetStatus;
    if (LstatOf(source, fromState, sourceStatus) != 0) return FailWithErrno(errno);
    if (!IsFileSystemObject(sourceStatus)) return Fail(ERROR_ACCESS_DENIED);
    if (IsHeld(sourceStatus)) return Fail(ERROR_SHARING_VIOLATION);
    const bool targetExists = LstatOf(target, toState, targetStatus) == 0;
    const bool sourceIsFolder = S_ISDIR(sourceStatus.st_mode);
    if (targetExists) {
        // As on Windows, without the replace flag nothing lands on what stands,
        // whatever it is. With it, folders are never replaced or merged (POSIX
        // rename would take an empty one), and a folder never replaces a file; a
        // link to a folder counts as the folder, as a junction does on Windows.
        if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) return Fail(ERROR_ALREADY_EXISTS);
        if (sourceIsFolder || S_ISDIR(targetStatus.st_mode) || IsFolder(target)) return Fail(ERROR_ACCESS_DENIED);
        if (!IsFileSystemObject(targetStatus)) return Fail(ERROR_ACCESS_DENIED);
        if (IsHeld(targetStatus)) return Fail(ERROR_SHARING_VIOLATION);
        if (!S_ISLNK(targetStatus.st_mode) && IsReadOnly(targetStatus)) return Fail(ERROR_ACCESS_DENIED);
    }
    FOLDER_CHANGE out(source), in(target, toState.answered);
    if (rename(source.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (error != EXDEV || sourceIsFolder || (flags & MOVEFILE_COPY_ALLOWED) == 0) return FailWithErrno(error);
        if (!S_ISREG(sourceStatus.st_mode)) return Fail(ERROR_ACCESS_DENIED);
        if (!CopyFileContents(source, target, sourceStatus.st_mode)) return FailWithErrno(errno);
        unlink(source.c_str());
    }
    // The same entry when only its case changes (a.txt to A.TXT resolves to a.txt).
    if (source != target) out.Done(false);
    in.Done(true);
    return TRUE;
}
}  // namespace

// Traced, as wine's relay trace shows it, so a test sees where a move falls among the font calls.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    TRACED_CALL call("kernel32.MoveFileExA",
                     {TRACED_CALL::Text(from), TRACED_CALL::Text(to), TRACED_CALL::Value(flags)});
    return call.Return(MoveFileUntraced(from, to, flags));
}

// As on Windows, the copy is written into the destination itself, and the
// destination takes the source's read-only attribute. A link standing at the
// destination is refused rather than written through.
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    if (Tracing()) TRACED_CALL("kernel32.CopyFileA", {TRACED_CALL::Text(from), TRACED_CALL::Text(to)});
    PATH_STATE fromState, toState;
    const std::string source = ToSystemPath(from, fromState);
    const std::string target = ToSystemPath(to, toState);
    struct stat sourceStatus, targetStatus;
    if (StatOf(source, fromState, sourceStatus) != 0) return FailWithErrno(errno);
    if (!S_ISREG(sourceStatus.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (LstatOf(target, toState, targetStatus) == 0) {
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        if (IsFolder(target) || !IsFileSystemObject(targetStatus)) return Fail(ERROR_ACCESS_DENIED);
        if (IsHeld(targetStatus)) return Fail(ERROR_SHARING_VIOLATION);
        if (!S_ISLNK(targetStatus.st_mode) && IsReadOnly(targetStatus)) return Fail(ERROR_ACCESS_DENIED);
    }
    const int in = OpenRegularForReading(source);
    if (in < 0) return FailWithErrno(errno);
    // With failIfExists the file is made new, so nothing that came to stand
    // there since the check is written over.
    FOLDER_CHANGE change(target, toState.answered);
    const int out = open(target.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | (failIfExists ? O_EXCL : 0), 0666);
    if (out < 0) {
        const int error = errno;
        close(in);
        return error == EEXIST ? Fail(ERROR_FILE_EXISTS) : FailWithErrno(error);
    }
    change.Done(true);
    bool ok = CopyBytes(in, out);
    const int error = errno;
    close(in);
    if (close(out) != 0) ok = false;
    if (!ok) return FailWithErrno(error);
    chmod(target.c_str(), sourceStatus.st_mode & 07777);
    return TRUE;
}

DWORD GetShortPathNameA(LPCSTR path, LPSTR shortPath, DWORD size) {
    if (Tracing()) TRACED_CALL("kernel32.GetShortPathNameA", {TRACED_CALL::Text(path)});
    if (path == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    PATH_STATE state;
    const std::string system = ToSystemPath(path, state);
    struct stat status;
    if (LstatOf(system, state, status) != 0) return FailWithErrno(errno);
    const std::size_t length = std::strlen(path);
    if (shortPath == nullptr || size <= length) return static_cast<DWORD>(length + 1);
    std::memmove(shortPath, path, length + 1);
    return static_cast<DWORD>(length);
}

DWORD GetShortPathNameW(LPCWSTR path, LPWSTR shortPath, DWORD size) {
    if (path == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    std::size_t length = 0;
    while (path[length] != u'\0') ++length;
    const int units = static_cast<int>(length);
    const int bytes = units == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, path, units, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, path, units, &utf8[0], bytes, nullptr, nullptr);
    PATH_STATE state;
    const std::string system = SystemPathOfUtf8(utf8, state);
    struct stat status;
    if (system.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    if (LstatOf(system, state, status) != 0) return FailWithErrno(errno);
    if (shortPath == nullptr || size <= length) return static_cast<DWORD>(length + 1);
    std::memmove(shortPath, path, (length + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(length);
}

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR full, LPSTR* filePart) {
    if (path == nullptr || *path == '\0') return Fail(ERROR_INVALID_NAME);
    // Components are cut in UTF-8, where no byte of a character reads as "\\".
    std::string given = SystemNameOf(path);
    // As Windows: "/" separates too, and a path from the root needs no folder before it.
    std::replace(given.begin(), given.end(), '/', '\\');
    if (given[0] != '\\') {
        char* here = getcwd(nullptr, 0);
        if (here == nullptr) return FailWithErrno(errno);
        const std::string folder = SystemNameOf(FromSystemPath(here));
        std::free(here);
        if (folder.empty()) return Fail(ERROR_PATH_NOT_FOUND);
        given = folder + "\\" + given;
    }
    // Repeated separators are one, "." names the folder itself and ".." the one above.
    std::vector<std::string> components;
    for (std::size_t start = 1; start <= given.size();) {
        std::size_t end = given.find('\\', start);
        if (end == std::string::npos) end = given.size();
        const std::string component = given.substr(start, end - start);
        if (component == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& component : components) result += "\\" + component;
    if (result.empty() || given.back() == '\\') result += '\\';
    // Given back as the ANSI calls give names: a character the page lacks by its best fit.
    result = ListedNameOf(WindowsNormalisedPath(result));
    if (full == nullptr || size <= result.size()) return static_cast<DWORD>(result.size() + 1);
    std::memcpy(full, result.c_str(), result.size() + 1);
    if (filePart != nullptr) {
        std::size_t slash = 0;  // the last "\\" that is a character of its own
        for (std::size_t i = 0; i < result.size(); i += IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(result[i])) ? 2 : 1)
            if (result[i] == '\\') slash = i;
        *filePart = slash + 1 < result.size() ? full + slash + 1 : nullptr;
    }
    return static_cast<DWORD>(result.size());
}
