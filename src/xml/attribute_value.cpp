/*
 * Escapes text byte by byte; bytes of 0x80 and above pass through unchanged.
 */
#include "xml/attribute_value.h"

#include <cstdio>

void AppendAttributeValue(std::string& out, std::string_view text) {
    for (const char c : text) {
        // Where char is signed, 0xD0 would be negative and pass for a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (byte < 0x20) {
            char reference[8];
            std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(byte));
            out += reference;
        } else {
            out += c;
        }
    }
}
