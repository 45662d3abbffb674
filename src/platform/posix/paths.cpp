#include "platform/posix/posix_layer.h"

#include <algorithm>

namespace posix_layer {

std::string ToSystemPath(const char* path) {
    std::string system(path);
    std::replace(system.begin(), system.end(), '\\', '/');
    return system;
}

std::string FromSystemPath(const std::string& path) {
    std::string launcher(path);
    std::replace(launcher.begin(), launcher.end(), '/', '\\');
    return launcher;
}

}  // namespace posix_layer

std::string RuntimePath(const char* path) { return posix_layer::ToSystemPath(path); }
