#include "core/own_module_path.h"

#include <cstring>

#include "platform/platform.h"
#include "util/code_page.h"

bool NamesTheExecutable(const ANSI_TEXT& modulePath) {
    std::string readBack;
    if (modulePath.empty() || !WideOfAnsi(modulePath, readBack)) return false;
    // The system's own path, in room for one unit more: a longer one comes back
    // cut, and so differs too.
    const DWORD units = static_cast<DWORD>(readBack.size() / sizeof(WCHAR));
    std::string own((units + 1) * sizeof(WCHAR), '\0');
    if (GetModuleFileNameW(nullptr, reinterpret_cast<WCHAR*>(&own[0]), units + 1) != units) return false;
    return std::memcmp(readBack.data(), own.data(), readBack.size()) == 0;
}
