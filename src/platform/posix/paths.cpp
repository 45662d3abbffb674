#include "platform/posix/posix_layer.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace posix_layer {

std::string ToSystemPath(const char* path) {
    std::string system(path);
    // One file system, rooted at "\": a path on a drive names a drive that does
    // not exist. The empty path names nothing at all.
    if (system.size() >= 2 && system[1] == ':' && std::isalpha(static_cast<unsigned char>(system[0])))
        return std::string();
    std::replace(system.begin(), system.end(), '\\', '/');
    return system;
}

std::string FromSystemPath(const std::string& path) {
    std::string launcher(path);
    std::replace(launcher.begin(), launcher.end(), '/', '\\');
    return launcher;
}

}  // namespace posix_layer

// Something that is neither a file nor a folder (a FIFO above all, whose opening
// would block) is a device to Windows, not a file that fopen may read: its path
// becomes one that names nothing.
std::string RuntimePath(const char* path) {
    std::string system = posix_layer::ToSystemPath(path);
    struct stat status;
    if (stat(system.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) system.clear();
    return system;
}

std::string LauncherPathOf(const char* userPath) {
    const std::string path(userPath);
    return path.find('\\') == std::string::npos ? posix_layer::FromSystemPath(path) : std::string();
}

std::string UserPathOf(const char* path) { return posix_layer::ToSystemPath(path); }
