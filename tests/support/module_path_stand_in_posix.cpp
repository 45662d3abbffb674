// The stand-in under the call's name in the POSIX layer, whose own definition
// (module_path.cpp) the linker then leaves out.
#include "platform/platform.h"

extern "C" DWORD UnreportedModulePath(HMODULE module, LPSTR buffer, DWORD size);

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    return UnreportedModulePath(module, buffer, size);
}
