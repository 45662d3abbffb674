// Files the system itself holds in use, as GDI holds a registered font file:
// counted by identity (device and inode), whatever name reached them.
#include <map>
#include <utility>

#include "platform/posix/posix_layer.h"

namespace posix_layer {

namespace {

std::map<std::pair<dev_t, ino_t>, int>& Holds() {
    static std::map<std::pair<dev_t, ino_t>, int> holds;
    return holds;
}

}  // namespace

void HoldFile(const struct stat& file) { ++Holds()[{file.st_dev, file.st_ino}]; }

void LetGoOfFile(const struct stat& file) {
    const auto found = Holds().find({file.st_dev, file.st_ino});
    if (found != Holds().end() && --found->second == 0) Holds().erase(found);
}

bool IsHeld(const struct stat& file) {
    return !Holds().empty() && Holds().count({file.st_dev, file.st_ino}) != 0;
}

}  // namespace posix_layer
