#include "update/target_path.h"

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
