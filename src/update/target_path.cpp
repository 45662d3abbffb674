#include "update/target_path.h"

#include "util/code_page.h"

DWORD AttributesOnTheWay(const ANSI_TEXT& folder, const ANSI_TEXT& relative) {
    ANSI_TEXT way = folder;
    if (relative.empty()) return LinkAttributesOf(way);
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    const LEAD_BYTES& lead = AnsiLeadBytes();
    for (std::size_t i = 0; i < relative.size(); ++i) {
        // A character of two bytes is taken whole: its second may be "\\".
        if (lead(relative[i]) && i + 1 < relative.size()) way += relative[i++];
        way += relative[i];
        if (i + 1 < relative.size() && relative[i + 1] != '\\' && relative[i + 1] != '/') continue;
        attributes = LinkAttributesOf(way);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) break;
    }
    return attributes;
}

bool PassesThroughALink(const ANSI_TEXT& folder, const ANSI_TEXT& relative) {
    const DWORD attributes = AttributesOnTheWay(folder, relative);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
