#include "platform/platform.h"
#include "tool/system_checks.h"

ANSI_TEXT FullLauncherPath(const char* userPath) {
    const ANSI_TEXT path(LauncherPathOf(userPath));
    if (path.empty()) return path;
    const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return ANSI_TEXT();
    ANSI_TEXT full(needed, '\0');
    const DWORD written = GetFullPathNameA(path.c_str(), needed, &full[0], nullptr);
    if (written == 0 || written >= needed) return ANSI_TEXT();
    full.resize(written);
    return full;
}

bool MayBeExecuted(const ANSI_TEXT&) { return true; }

std::vector<ANSI_TEXT> NamesNoListingGives(const ANSI_TEXT&) { return {}; }
