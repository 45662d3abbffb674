#include "tool/manifest_text.h"

#include "xml/attribute_value.h"

UTF8_TEXT ManifestText(const std::vector<UTF8_TEXT>& targets) {
    UTF8_TEXT text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n";
    for (const UTF8_TEXT& target : targets) {
        text += "  <file target=\"";
        AppendAttributeValue(text, target);
        text += "\"/>\n";
    }
    return text + "</update>\n";
}
