// Named mutexes (see MUTEX_HANDLE in posix_layer.h).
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

}  // namespace

posix_layer::MUTEX_HANDLE::~MUTEX_HANDLE() { close(fd); }

DWORD posix_layer::MUTEX_HANDLE::Acquire(DWORD milliseconds) {
    const auto tryLock = [this] { return flock(fd, LOCK_EX | LOCK_NB) == 0; };
    return PollUntil(milliseconds, tryLock) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name) {
    TRACED_CALL call("kernel32.CreateMutexA", {TRACED_CALL::Value(security),
                                               TRACED_CALL::Value(static_cast<std::uintptr_t>(initialOwner)),
                                               TRACED_CALL::Text(name)});
    if (name == nullptr || name[0] == '\0' || initialOwner) return call.Return(HANDLE{nullptr});
    const std::string folder = MutexFolder();
    const std::string file = FileNameOf(name);
    if (folder.empty() || file.size() > 255) return call.Return(HANDLE{nullptr});
    // Not inherited: a host the launcher starts must not keep its lock alive.
    const int fd = open((folder + "/" + file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return call.Return(HANDLE{nullptr});
    return call.Return(static_cast<HANDLE>(static_cast<HANDLE_OBJECT*>(new MUTEX_HANDLE(fd))));
}
