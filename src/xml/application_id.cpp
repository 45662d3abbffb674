/*
 * Locates the application descriptor, reads the id from it and judges whether that id can name a
 * folder, giving the first fault found.
 */
#include "xml/application_id.h"

#include "names/windows_names.h"
#include "platform/platform.h"
#include "util/code_page.h"

ANSI_TEXT ApplicationDescriptorPath(const ANSI_TEXT& installFolder) {
    return installFolder + "data\\META-INF\\AIR\\application.xml";
}

UTF8_TEXT ReadApplicationId(XML& xml, const ANSI_TEXT& descriptorPath) {
    // RaiseXmlError throws, so GetValue is reached only with a loaded document.
    if (xml.Load(descriptorPath).status != pugi::status_ok) RaiseXmlError(L_XML_FILE_LOAD_ERROR);
    return xml.GetValue("id");
}

ID_FAULT ApplicationIdFaultOf(const UTF8_TEXT& id) {
    // Comes before NameFaultOf, whose EMPTY would turn the allowed empty id into NOT_A_NAME.
    if (id.empty()) return ID_FAULT::NONE;
    if (ClimbsToAParent(id)) return ID_FAULT::NOT_A_NAME;
    switch (NameFaultOf(id)) {
    case NAME_FAULT::NONE: break;
    case NAME_FAULT::EMPTY:
    case NAME_FAULT::FORBIDDEN_CHARACTER: return ID_FAULT::NOT_A_NAME;
    case NAME_FAULT::CONTROL_CHARACTER:
    case NAME_FAULT::ONLY_DOTS:
    case NAME_FAULT::TRAILING_DOT_OR_BLANK:
    case NAME_FAULT::RESERVED_DEVICE: return ID_FAULT::READ_AS_ANOTHER_NAME;
    }
    // Judged in UTF-8, where no character's byte reads as ASCII; named in the code page.
    ANSI_TEXT folderName;
    // Only the success of the conversion counts; the converted name is dropped.
    if (!ToAnsiCodePage(id, folderName)) return ID_FAULT::OUTSIDE_THE_CODE_PAGE;
    return ID_FAULT::NONE;
}
