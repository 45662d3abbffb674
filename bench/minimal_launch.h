// What each baseline program shares: starting data\data.run beside itself and
// waiting for it, with plain kernel32 calls and fixed buffers only, so the
// Windows baselines need no C run-time at all.
#pragma once

#include "platform/platform.h"

// This program's folder (with its backslash) followed by name; false when it does not fit.
inline bool BesideThisProgram(const char* name, char* out, DWORD size) {
    DWORD length = GetModuleFileNameA(nullptr, out, size);
    if (length == 0 || length >= size) return false;
    while (length > 0 && out[length - 1] != '\\') --length;
    for (; *name != '\0'; ++name) {
        if (length + 1 >= size) return false;
        out[length++] = *name;
    }
    out[length] = '\0';
    return true;
}

// A loop of its own, so that no call to the run-time's memset is emitted.
inline void ClearBytes(void* bytes, unsigned size) {
    volatile char* p = static_cast<volatile char*>(bytes);
    while (size-- > 0) *p++ = 0;
}

inline void StartHostAndWait() {
    char host[MAX_PATH];
    if (!BesideThisProgram("data\\data.run", host, sizeof host)) return;
    STARTUPINFOA startup;
    ClearBytes(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ClearBytes(&process, sizeof process);
    if (!CreateProcessA(host, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}
