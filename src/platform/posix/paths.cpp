#include "platform/posix/posix_layer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sys/stat.h>

namespace posix_layer {

namespace {

// The folder that "\" names: the system's root, or the folder that
// POSIX_LAYER_DRIVE_ROOT names, so that a test can watch what the launcher does
// at a drive's root without writing to the real one. Read while the program's
// static data is made, as the trace file is: a test that sets it for the
// programs it starts keeps its own root.
const std::string kDriveRoot = [] {
    const char* value = std::getenv("POSIX_LAYER_DRIVE_ROOT");
    std::string root(value != nullptr ? value : "");
    if (root.empty() || root[0] != '/') return std::string();
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}();

}  // namespace

std::string ToSystemPath(const char* path) {
    std::string system(path);
    // The verbatim form, "\\?\" and the path from the root: taken as it stands.
    if (system.compare(0, 4, "\\\\?\\") == 0) system.replace(0, 4, "\\");
    // One file system, rooted at "\": a path on a drive names a drive that does
    // not exist. The empty path names nothing at all.
    if (system.size() >= 2 && system[1] == ':' && std::isalpha(static_cast<unsigned char>(system[0])))
        return std::string();
    std::replace(system.begin(), system.end(), '\\', '/');
    if (!system.empty() && system[0] == '/') return kDriveRoot + system;
    return system;
}

std::string FromSystemPath(const std::string& path) {
    // A "\" inside a POSIX name would read as a separator in the Windows form,
    // naming another folder.
    if (path.find('\\') != std::string::npos) return std::string();
    std::string launcher(path);
    if (!kDriveRoot.empty() && !launcher.empty() && launcher[0] == '/') {
        const bool below = launcher.compare(0, kDriveRoot.size(), kDriveRoot) == 0 &&
                           (launcher.size() == kDriveRoot.size() || launcher[kDriveRoot.size()] == '/');
        if (!below) return std::string();  // outside the drive
        launcher.erase(0, kDriveRoot.size());
        if (launcher.empty()) launcher = "/";
    }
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

std::string LauncherPathOf(const char* userPath) { return posix_layer::FromSystemPath(userPath); }

std::string UserPathOf(const char* path) { return posix_layer::ToSystemPath(path); }
