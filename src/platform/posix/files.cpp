// Files and folders, with the Windows rules the launcher meets: a read-only file
// cannot be deleted or replaced, a folder is never replaced or merged by a move,
// a symbolic link is reported as a reparse point and removed as a link, and a
// move across file systems copies and then deletes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// Writes the whole of source to target through a fresh temporary file beside it,
// made exclusively so that nothing already standing there is written through.
bool CopyFileContents(const std::string& source, const std::string& target, mode_t mode) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return false;
    std::string temporary = target + ".moving-XXXXXX";
    const int out = mkostemp(&temporary[0], O_CLOEXEC);
    bool ok = out >= 0 && fchmod(out, mode & 07777) == 0;
    char block[65536];
    while (ok) {
        const ssize_t got = read(in, block, sizeof block);
        if (got == 0) break;
        if (got < 0) {
            ok = errno == EINTR;
            continue;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = write(out, block + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR) ok = false;
            if (put > 0) done += put;
        }
    }
    close(in);
    if (out < 0) return false;
    if (close(out) != 0) ok = false;
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

}  // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
    const std::string system = ToSystemPath(path);
    if (IsFolder(system)) return INVALID_HANDLE_VALUE;
    int flags = O_CLOEXEC;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) flags |= O_RDWR;
    else if (access & GENERIC_WRITE) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    if (disposition == CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
    else if (disposition != OPEN_EXISTING) return INVALID_HANDLE_VALUE;
    const int fd = open(system.c_str(), flags, 0666);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    return new FILE_HANDLE(fd);
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    FILE_HANDLE* file = AsFile(handle);
    struct stat status;
    if (file == nullptr || fstat(file->fd, &status) != 0) return INVALID_FILE_SIZE;
    const auto size = static_cast<unsigned long long>(status.st_size);
    if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
    FILE_HANDLE* file = AsFile(handle);
    if (read != nullptr) *read = 0;
    if (file == nullptr) return FALSE;
    DWORD done = 0;
    while (done < toRead) {
        const ssize_t got = ::read(file->fd, static_cast<char*>(buffer) + done, toRead - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FALSE;
        if (got == 0) break;
        done += static_cast<DWORD>(got);
    }
    if (read != nullptr) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
    FILE_HANDLE* file = AsFile(handle);
    if (written != nullptr) *written = 0;
    if (file == nullptr) return FALSE;
    DWORD done = 0;
    while (done < toWrite) {
        const ssize_t put = write(file->fd, static_cast<const char*>(buffer) + done, toWrite - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return FALSE;
        done += static_cast<DWORD>(put);
    }
    if (written != nullptr) *written = done;
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    const std::string system = ToSystemPath(path);
    struct stat status;
    if (lstat(system.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return FALSE;
    // A link to a folder goes with RemoveDirectoryA, as on Windows.
    if (S_ISLNK(status.st_mode) && IsFolder(system)) return FALSE;
    if (!S_ISLNK(status.st_mode) && IsReadOnly(status)) return FALSE;
    return unlink(system.c_str()) == 0;
}

DWORD GetFileAttributesA(LPCSTR path) {
    std::string system = ToSystemPath(path);
    // "x\" names x itself, a link included, and only when x is a folder.
    bool trailing = false;
    while (system.size() > 1 && system.back() == '/') {
        system.pop_back();
        trailing = true;
    }
    struct stat status;
    if (lstat(system.c_str(), &status) != 0) return INVALID_FILE_ATTRIBUTES;
    if (trailing && !IsFolder(system)) return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = 0;
    if (S_ISLNK(status.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        if (IsFolder(system)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISDIR(status.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (IsReadOnly(status)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    return mkdir(ToSystemPath(path).c_str(), 0777) == 0;
}

BOOL RemoveDirectoryA(LPCSTR path) {
    std::string system = ToSystemPath(path);
    while (system.size() > 1 && system.back() == '/') system.pop_back();
    struct stat status;
    if (lstat(system.c_str(), &status) != 0) return FALSE;
    if (S_ISLNK(status.st_mode)) return IsFolder(system) && unlink(system.c_str()) == 0;
    return rmdir(system.c_str()) == 0;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    const std::string source = ToSystemPath(from);
    const std::string target = ToSystemPath(to);
    struct stat sourceStatus, targetStatus;
    if (lstat(source.c_str(), &sourceStatus) != 0) return FALSE;
    const bool targetExists = lstat(target.c_str(), &targetStatus) == 0;
    const bool sourceIsFolder = S_ISDIR(sourceStatus.st_mode);
    if (targetExists) {
        // Folders are never replaced or merged, and a folder never replaces a file;
        // a link to a folder counts as the folder, as a junction does on Windows.
        if (sourceIsFolder || S_ISDIR(targetStatus.st_mode) || IsFolder(target)) return FALSE;
        if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) return FALSE;
        if (!S_ISLNK(targetStatus.st_mode) && IsReadOnly(targetStatus)) return FALSE;
    }
    if (rename(source.c_str(), target.c_str()) == 0) return TRUE;
    if (errno != EXDEV || sourceIsFolder || (flags & MOVEFILE_COPY_ALLOWED) == 0) return FALSE;
    if (!S_ISREG(sourceStatus.st_mode)) return FALSE;
    if (!CopyFileContents(source, target, sourceStatus.st_mode)) return FALSE;
    unlink(source.c_str());
    return TRUE;
}
