// The file system a path lies on, natively: its device id.
#include <sys/stat.h>

#include "support/test_support.h"

std::optional<std::uint64_t> VolumeIdOf(const fs::path& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_dev);
}
