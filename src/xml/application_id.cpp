#include "xml/application_id.h"

#include "names/windows_names.h"

ANSI_TEXT ApplicationDescriptorPath(const ANSI_TEXT& installFolder) {
    return installFolder + "data\\META-INF\\AIR\\application.xml";
}

ANSI_TEXT ReadApplicationId(XML& xml, const ANSI_TEXT& descriptorPath) {
    if (xml.Load(descriptorPath).status != pugi::status_ok) RaiseXmlError(L_XML_FILE_LOAD_ERROR);
    return xml.GetValue("id");
}

bool IsUsableApplicationId(const ANSI_TEXT& id) {
    return id.find_first_of("\\/:") == ANSI_TEXT::npos && !ClimbsToAParent(id);
}
