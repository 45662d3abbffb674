#include "tool/manifest_text.h"

#include <cstdio>

namespace {

// Markup characters as entities; control characters as character references,
// since the reader turns a raw tab or line end in an attribute into a blank.
ANSI_TEXT AttributeValue(const ANSI_TEXT& text) {
    ANSI_TEXT value;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&') value += "&amp;";
        else if (c == '<') value += "&lt;";
        else if (c == '>') value += "&gt;";
        else if (c == '"') value += "&quot;";
        else if (byte < 0x20) {
            char reference[8];
            std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(byte));
            value += reference;
        } else {
            value += c;
        }
    }
    return value;
}

}  // namespace

ANSI_TEXT ManifestText(const std::vector<ANSI_TEXT>& targets) {
    ANSI_TEXT text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n";
    for (const ANSI_TEXT& target : targets) text += "  <file target=\"" + AttributeValue(target) + "\"/>\n";
    return text + "</update>\n";
}
