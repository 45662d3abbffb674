#include "tool/manifest_text.h"

#include "xml/attribute_value.h"

namespace {

void AppendEntry(UTF8_TEXT& text, const char* element, const UTF8_TEXT& target) {
    text += "  <";
    text += element;
    text += " target=\"";
    AppendAttributeValue(text, target);
    text += "\"/>\n";
}

}  // namespace

UTF8_TEXT ManifestText(const std::vector<UTF8_TEXT>& targets, const std::vector<UTF8_TEXT>& removals, bool whole) {
    UTF8_TEXT text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    text += whole ? "<update launcher-update=\"whole\">\n" : "<update>\n";
    // Removals after every file, as siblings: a launcher that knows no remove
    // element finds no staged file for one and moves nothing.
    for (const UTF8_TEXT& target : targets) AppendEntry(text, "file", target);
    for (const UTF8_TEXT& target : removals) AppendEntry(text, "remove", target);
    return text + "</update>\n";
}
