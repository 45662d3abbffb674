#include "core/own_module_path.h"

#include <cstring>
#include <memory>

#include "platform/platform.h"

bool NamesTheExecutable(const ANSI_TEXT& modulePath) {
    const int size = static_cast<int>(modulePath.size());
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, modulePath.data(), size, nullptr, 0);
    if (units <= 0) return false;
    // The ANSI path read back, then the system's own path in room for one unit
    // more: a longer one comes back cut, and so differs too.
    std::unique_ptr<WCHAR[]> wide(new WCHAR[2 * static_cast<std::size_t>(units) + 1]);
    WCHAR* const readBack = wide.get();
    WCHAR* const own = readBack + units;
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, modulePath.data(), size, readBack, units) != units) return false;
    if (GetModuleFileNameW(nullptr, own, static_cast<DWORD>(units) + 1) != static_cast<DWORD>(units)) return false;
    return std::memcmp(readBack, own, static_cast<std::size_t>(units) * sizeof(WCHAR)) == 0;
}
