/*
 * Loads a file into a pugixml tree and finds nodes by exact name; the kept result of the last load
 * decides whether GetValue searches the tree at all.
 */
#include "xml/xml.h"

#include <cstring>

#include "platform/platform.h"

XML::~XML() { document_.reset(); }

pugi::xml_parse_result XML::Load(const ANSI_TEXT& path) {
    result_ = document_.load_file(RuntimePath(path.c_str()).c_str(), pugi::parse_default, pugi::encoding_auto);
    return result_;
}

namespace {
struct NAME_IS {
    ANSI_TEXT name;
    bool operator()(pugi::xml_node node) const {
        const char* candidate = node.name();
        // Equal lengths are required first, so "id" does not match "identity".
        return std::strlen(candidate) == name.size() && std::memcmp(candidate, name.data(), name.size()) == 0;
    }
};
}  // namespace

pugi::xml_node XML::FindNode(const ANSI_TEXT& name) const {
    return document_.find_node(NAME_IS{name});
}

ANSI_TEXT XML::GetValue(const ANSI_TEXT& name) const {
    // A failed parse can leave part of a tree behind, whose values must not be given out.
    if (!IsLoaded()) return ANSI_TEXT();
    // A null node has an empty text in pugixml, so a missing name needs no test.
    return ANSI_TEXT(FindNode(name).text().get());
}

// The handler has to catch XML_ERROR* and delete the object.
void RaiseXmlError(const char* code) { throw new XML_ERROR(code); }
