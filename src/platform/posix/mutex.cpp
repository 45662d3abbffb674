// Named mutexes (see MUTEX_HANDLE in posix_layer.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_layer.h"

using namespace posix_layer;

namespace {

// The user's runtime folder, or a folder of the user's own below /tmp. Refused
// unless it is a real folder that only this user can reach, so that no other
// user can take or break the locks in it.
std::string MutexFolder() {
    const uid_t user = getuid();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime != nullptr && runtime[0] == '/'
                                   ? std::string(runtime) + "/posix-layer-mutexes"
                                   : "/tmp/posix-layer-mutexes-" + std::to_string(user);
    // Made the first time; what stands there is judged as it is.
    struct stat status;
    if (lstat(folder.c_str(), &status) != 0) {
        mkdir(folder.c_str(), 0700);
        if (lstat(folder.c_str(), &status) != 0) return "";
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != user || (status.st_mode & 077) != 0) return "";
    return folder;
}

// A file name for any mutex name: every byte but letters, digits, "-" and "_"
// as %XX, so that distinct names stay distinct.
std::string FileNameOf(const char* name) {
    std::string file;
    for (const char* c = name; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '_') {
            file += *c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            file += escaped;
        }
    }
    return file;
}

// The error a lock file's open failed with, as Windows answers for the mutex:
// one this process may not have as asked for is denied; one missing is not
// found; anything else there (a link, a file that does not open) is no mutex
// of ours, as when the name is another kind of object's.
DWORD MutexErrorOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    default: return ERROR_INVALID_HANDLE;
    }
}

// The lock file's descriptor for a mutex name, opened with flags (O_CREAT or
// not, for reading or writing), or -1 with the thread's last error set.
int OpenLockFile(LPCSTR name, int flags) {
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const std::string folder = MutexFolder();
    const std::string file = FileNameOf(name);
    // No folder of the user's own: no mutex reaches another process.
    if (folder.empty() || file.size() > 255) {
        SetLastError(folder.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILENAME_EXCED_RANGE);
        return -1;
    }
    // Not inherited: a host the launcher starts must not keep its lock alive.
    const int fd = open((folder + "/" + file).c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) SetLastError(MutexErrorOf(errno));
    return fd;
}

}  // namespace

posix_layer::MUTEX_HANDLE::~MUTEX_HANDLE() { close(fd); }

DWORD posix_layer::MUTEX_HANDLE::Acquire(DWORD milliseconds) {
    const auto tryLock = [this] { return flock(fd, LOCK_EX | LOCK_NB) == 0; };
    if (!PollUntil(milliseconds, tryLock)) return WAIT_TIMEOUT;
    held = true;
    return WAIT_OBJECT_0;
}

bool posix_layer::MUTEX_HANDLE::Release() {
    if (!held) return false;
    held = false;
    return flock(fd, LOCK_UN) == 0;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name) {
    TRACED_CALL call("kernel32.CreateMutexA", {TRACED_CALL::Value(security),
                                               TRACED_CALL::Value(static_cast<std::uintptr_t>(initialOwner)),
                                               TRACED_CALL::Text(name)});
    if (initialOwner) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call.Return(HANDLE{nullptr});
    }
    // Full access: the file opens for writing, or the mutex is denied.
    const int fd = OpenLockFile(name, O_RDWR | O_CREAT);
    if (fd < 0) return call.Return(HANDLE{nullptr});
    SetLastError(ERROR_SUCCESS);
    return call.Return(static_cast<HANDLE>(static_cast<HANDLE_OBJECT*>(new MUTEX_HANDLE(fd))));
}

HANDLE OpenMutexA(DWORD access, BOOL inheritHandle, LPCSTR name) {
    TRACED_CALL call("kernel32.OpenMutexA", {TRACED_CALL::Value(static_cast<std::uintptr_t>(access)),
                                             TRACED_CALL::Value(static_cast<std::uintptr_t>(inheritHandle)),
                                             TRACED_CALL::Text(name)});
    if (inheritHandle || (access & SYNCHRONIZE) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call.Return(HANDLE{nullptr});
    }
    // Waiting needs a file that opens for reading; any right beyond it, writing.
    const int fd = OpenLockFile(name, access == SYNCHRONIZE ? O_RDONLY : O_RDWR);
    if (fd < 0) return call.Return(HANDLE{nullptr});
    SetLastError(ERROR_SUCCESS);
    return call.Return(static_cast<HANDLE>(static_cast<HANDLE_OBJECT*>(new MUTEX_HANDLE(fd))));
}

BOOL ReleaseMutex(HANDLE handle) {
    TRACED_CALL call("kernel32.ReleaseMutex", {TRACED_CALL::Value(handle)});
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return call.Return(Fail(ERROR_INVALID_HANDLE));
    auto* mutex = dynamic_cast<MUTEX_HANDLE*>(static_cast<HANDLE_OBJECT*>(handle));
    if (mutex == nullptr) return call.Return(Fail(ERROR_INVALID_HANDLE));
    if (!mutex->Release()) return call.Return(Fail(ERROR_NOT_OWNER));
    return call.Return(BOOL{TRUE});
}
