// Natively: the immutable flag, which even root's renames respect.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "support/unreplaceable.h"

namespace {

bool SetImmutable(const fs::path& path, bool immutable) {
    // Read-only, as an immutable file cannot be opened for writing and Release must still open it
    // to clear the flag.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // FS_IOC_SETFLAGS replaces the whole flag word, so the other flags just read are kept.
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

}  // namespace

UNREPLACEABLE_FILE::UNREPLACEABLE_FILE(const fs::path& path) : path_(path), holds_(SetImmutable(path, true)) {}

void UNREPLACEABLE_FILE::Release() {
    if (holds_) SetImmutable(path_, false);
    // Makes a second call, such as the destructor's after an explicit one, do nothing.
    holds_ = false;
}

DWORD UNREPLACEABLE_FILE::MoveError() { return ERROR_ACCESS_DENIED; }
