// The id read over arbitrary descriptor bytes. Reference: pugixml's own load of
// the same bytes, and the text of its first "id" element in document order
// found by a plain walk; a descriptor that does not load raises XML_ERROR. An
// id given per-user storage holds no separator, drive colon or parent name.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/test_support.h"
#include "xml/application_id.h"

namespace {

void Expect(bool holds) {
    if (!holds) std::abort();
}

// The first element named exactly "id" at or below node, in document order.
pugi::xml_node FirstId(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), "id") == 0) return child;
        if (const pugi::xml_node below = FirstId(child)) return below;
    }
    return pugi::xml_node();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const TEMP_FOLDER folder;
    static const fs::path descriptor = folder.Path() / "application.xml";
    WriteBytes(descriptor, std::string(reinterpret_cast<const char*>(bytes), size));
    pugi::xml_document reference;
    const bool loads = reference.load_buffer(bytes, size, pugi::parse_default, pugi::encoding_auto);

    XML xml;
    try {
        const UTF8_TEXT id = ReadApplicationId(xml, LauncherPath(descriptor));
        Expect(loads && id == FirstId(reference).child_value());
        // Without a separator the id is one component: a parent's name is dots and
        // blanks only, two dots or more.
        const bool namesAParent = id.find_first_not_of(". ") == std::string::npos &&
                                  std::count(id.begin(), id.end(), '.') >= 2;
        if (IsUsableApplicationId(id)) Expect(id.find_first_of("\\/:") == std::string::npos && !namesAParent);
    } catch (XML_ERROR* error) {
        Expect(!loads && error->code == L_XML_FILE_LOAD_ERROR);
        delete error;
    }
    return 0;
}
