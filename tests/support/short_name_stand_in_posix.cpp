// The stand-in under the call's name in the POSIX layer: unit_tests is linked
// with --wrap for it (tests/CMakeLists.txt), so every call from another object
// file reaches __wrap_<name>, and __real_<name> is the layer's own. The name is
// the C++ one of the layer's declaration.
#include "support/short_name_stand_in.h"

#include <cstring>

#include "platform/platform.h"

namespace {

struct PLAN {
    bool active = false;
    std::vector<std::string> calls;
};

PLAN& Plan() {
    static PLAN plan;
    return plan;
}

}  // namespace

extern "C" {
DWORD __real__Z17GetShortPathNameAPKcPcj(LPCSTR path, LPSTR shortPath, DWORD size);

DWORD __wrap__Z17GetShortPathNameAPKcPcj(LPCSTR path, LPSTR shortPath, DWORD size) {
    PLAN& plan = Plan();
    if (!plan.active || path == nullptr) return __real__Z17GetShortPathNameAPKcPcj(path, shortPath, size);
    plan.calls.push_back(path);
    // The layer's own call fails, and sets the error, for a path that does not stand.
    if (__real__Z17GetShortPathNameAPKcPcj(path, nullptr, 0) == 0) return 0;
    const std::string form = ShortFormOf(path);
    if (shortPath == nullptr || size <= form.size()) return static_cast<DWORD>(form.size() + 1);
    std::memcpy(shortPath, form.c_str(), form.size() + 1);
    return static_cast<DWORD>(form.size());
}
}

std::string ShortFormOf(const std::string& path) {
    std::string form;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('\\', start);
        const std::string component = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        form += component.size() > 8 ? component.substr(0, 6) + "~1" : component;
        if (end == std::string::npos) return form;
        form += '\\';
        start = end + 1;
    }
}

SHORT_NAME_STAND_IN::SHORT_NAME_STAND_IN() { Plan() = PLAN{true, {}}; }
SHORT_NAME_STAND_IN::~SHORT_NAME_STAND_IN() { Plan() = PLAN{}; }
const std::vector<std::string>& SHORT_NAME_STAND_IN::Calls() const { return Plan().calls; }
