#include <dirent.h>
#include <iconv.h>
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

namespace {

// text converted by iconv from one encoding to another; false where it stops.
bool Converted(const char* to, const char* from, const std::string& text, std::string& out) {
    const iconv_t conversion = iconv_open(to, from);
    if (conversion == reinterpret_cast<iconv_t>(-1)) return false;
    out.assign(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size(), outLeft = out.size();
    char* next = &out[0];
    const bool whole = iconv(conversion, &in, &inLeft, &next, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    iconv_close(conversion);
    out.resize(out.size() - outLeft);
    return whole;
}

}  // namespace

bool CodePageHolds(unsigned codePage, const UTF8_TEXT& utf8) {
    const std::string name = "CP" + std::to_string(codePage);
    // Some characters go into a page one way only (CP932's U+00A5 as "\\"):
    // held is what comes back as itself.
    std::string paged, back;
    return Converted(name.c_str(), "UTF-8", utf8, paged) && Converted("UTF-8", name.c_str(), paged, back) && back == utf8;
}
