// On Windows the system keeps short names (wine as NTFS does): no stand-in.
#include "support/short_name_stand_in.h"

#include "platform/platform.h"

std::string ShortFormOf(const std::string& path) {
    char form[MAX_PATH] = {};
    const DWORD length = GetShortPathNameA(path.c_str(), form, sizeof form);
    return length == 0 || length >= sizeof form ? path : std::string(form, length);
}

SHORT_NAME_STAND_IN::SHORT_NAME_STAND_IN() = default;
SHORT_NAME_STAND_IN::~SHORT_NAME_STAND_IN() = default;

const std::vector<std::string>& SHORT_NAME_STAND_IN::Calls() const {
    static const std::vector<std::string> none;
    return none;
}
