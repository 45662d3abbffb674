#include "update/target_path.h"

bool IsALink(const ANSI_TEXT& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

DWORD AttributesOnTheWay(const ANSI_TEXT& folder, const ANSI_TEXT& relative) {
    ANSI_TEXT way = folder;
    if (relative.empty()) return GetFileAttributesA(way.c_str());
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    for (std::size_t i = 0; i < relative.size(); ++i) {
        way += relative[i];
        if (i + 1 < relative.size() && relative[i + 1] != '\\' && relative[i + 1] != '/') continue;
        attributes = GetFileAttributesA(way.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) break;
    }
    return attributes;
}

bool PassesThroughALink(const ANSI_TEXT& folder, const ANSI_TEXT& relative) {
    const DWORD attributes = AttributesOnTheWay(folder, relative);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
