#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tool/system_checks.h"

bool MayBeExecuted(const ANSI_TEXT& path) { return access(UserPathOf(path.c_str()).c_str(), X_OK) == 0; }

std::vector<UTF8_TEXT> NamesNoListingGives(const ANSI_TEXT& folder) {
    std::vector<UTF8_TEXT> names;
    DIR* listing = opendir(UserPathOf(folder.c_str()).c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing))
        if (std::strchr(entry->d_name, '\\') != nullptr) names.emplace_back(entry->d_name);
    closedir(listing);
    return names;
}
