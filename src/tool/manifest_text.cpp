#include "tool/manifest_text.h"

#include "xml/attribute_value.h"

ANSI_TEXT ManifestText(const std::vector<ANSI_TEXT>& targets) {
    ANSI_TEXT text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n";
    for (const ANSI_TEXT& target : targets) {
        text += "  <file target=\"";
        AppendAttributeValue(text, target);
        text += "\"/>\n";
    }
    return text + "</update>\n";
}
