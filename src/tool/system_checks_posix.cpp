#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tool/system_checks.h"

ANSI_TEXT FullLauncherPath(const char* userPath) {
    std::string path(userPath);
    if (path.empty()) return ANSI_TEXT();
    if (path[0] != '/') {
        char* here = getcwd(nullptr, 0);
        if (here == nullptr) return ANSI_TEXT();
        path = std::string(here) + "/" + path;
        std::free(here);
    }
    // "." and ".." by their place in the text, as Windows resolves a full path.
    std::vector<std::string> components;
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        if (component == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& component : components) full += "/" + component;
    return ANSI_TEXT(LauncherPathOf(full.empty() ? "/" : full.c_str()));
}

bool MayBeExecuted(const ANSI_TEXT& path) { return access(UserPathOf(path.c_str()).c_str(), X_OK) == 0; }

std::vector<ANSI_TEXT> NamesNoListingGives(const ANSI_TEXT& folder) {
    std::vector<ANSI_TEXT> names;
    DIR* listing = opendir(UserPathOf(folder.c_str()).c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing))
        if (std::strchr(entry->d_name, '\\') != nullptr) names.push_back(entry->d_name);
    closedir(listing);
    return names;
}
