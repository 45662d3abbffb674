// A stand-in for GetModuleFileNameA that never reports the executable's path,
// linked into a test build of the launcher in place of the system's call (the
// layer's, natively). MODULE_PATH_STAND_IN says how it fails: "fails" returns 0,
// as a call that fails; "cut" fills the buffer and returns its size, as for a
// path that never fits. Each call appends the buffer's size, in decimal, as a
// line to the file that MODULE_PATH_STAND_IN_CALLS names.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// Each build links it under the call's name its own way (module_path_stand_in_*.cpp).
extern "C" DWORD UnreportedModulePath(HMODULE, LPSTR buffer, DWORD size) {
    if (const char* calls = std::getenv("MODULE_PATH_STAND_IN_CALLS")) {
        if (std::FILE* file = std::fopen(calls, "a")) {
            std::fprintf(file, "%lu\n", static_cast<unsigned long>(size));
            std::fclose(file);
        }
    }
    const char* mode = std::getenv("MODULE_PATH_STAND_IN");
    if (mode != nullptr && std::strcmp(mode, "cut") == 0 && size > 0) {
        std::memset(buffer, 'x', size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    SetLastError(ERROR_INVALID_NAME);
    return 0;
}

