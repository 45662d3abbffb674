#include "core/runtime_host.h"

#include <cstring>

#include "names/windows_names.h"
#include "platform/platform.h"
#include "util/ansi_path.h"

ANSI_TEXT StartablePath(const ANSI_TEXT& hostPath) {
    ANSI_TEXT path = hostPath;
    while (path.size() > kLongestShortPath) {
        // The longest folder at the front that the ANSI calls take in one piece
        // (long paths off, Windows' default), by its short names.
        const std::size_t cut = LastSeparator(path, kLongestShortPath + 1);
        if (cut == kNoSeparator || cut == 0) break;
        const ANSI_TEXT folder = path.Mid(0, static_cast<std::int32_t>(cut));
        char shortFolder[MAX_PATH] = {};
        const DWORD length = GetShortPathNameA(folder.c_str(), shortFolder, sizeof shortFolder);
        // No short names there, or nothing gained: the path stays as long as it is.
        if (length == 0 || length >= cut) break;
        path = ANSI_TEXT(shortFolder) + path.Mid(static_cast<std::int32_t>(cut), static_cast<std::int32_t>(path.size() - cut));
    }
    return path;
}

void LaunchAndWait(const ANSI_TEXT& hostPath) {
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    if (!CreateProcessA(StartablePath(hostPath).c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}
