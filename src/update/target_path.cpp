#include "update/target_path.h"

#include "platform/platform.h"

bool ClimbsToAParent(const ANSI_TEXT& target) {
    int dots = 0;
    bool onlyDotsAndBlanks = true;
    for (std::size_t i = 0; i <= target.size(); ++i) {
        const bool componentEnds = i == target.size() || target[i] == '/' || target[i] == '\\';
        if (componentEnds) {
            if (onlyDotsAndBlanks && dots >= 2) return true;
            dots = 0;
            onlyDotsAndBlanks = true;
        } else if (target[i] == '.') {
            ++dots;
        } else if (target[i] != ' ') {
            onlyDotsAndBlanks = false;
        }
    }
    return false;
}

bool PassesThroughALink(const ANSI_TEXT& folder, const ANSI_TEXT& relative) {
    // Each entry on the way is asked on its own, so a link in the middle is not
    // looked through.
    for (std::size_t i = 1; i <= relative.size(); ++i) {
        if (i < relative.size() && relative[i] != '\\' && relative[i] != '/') continue;
        const ANSI_TEXT way = folder + relative.Mid(0, static_cast<std::int32_t>(i));
        const DWORD attributes = GetFileAttributesA(way.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
    }
    return false;
}
