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

std::size_t LongestNameInBytes(const ANSI_TEXT& folder) {
    // Up from folder to the first that stands: "a/b", "a", then "." for a relative one, or "/".
    std::string path = UserPathOf(folder.c_str());
    for (;;) {
        const long longest = pathconf(path.empty() ? "." : path.c_str(), _PC_NAME_MAX);
        if (longest > 0) return static_cast<std::size_t>(longest);
        if (path.empty() || path == "/") return 0;
        const std::size_t slash = path.find_last_of('/');
        path.erase(slash == std::string::npos ? 0 : slash == 0 ? 1 : slash);
    }
}
