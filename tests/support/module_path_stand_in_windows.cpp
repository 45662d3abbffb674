// The stand-in under the call's names on Windows. The launcher calls
// GetModuleFileNameA through its import address, __imp_GetModuleFileNameA;
// both names are defined here, so the linker takes neither from kernel32's
// import library. <windows.h> stays out: it declares the function as imported.
// This file is kept out of link-time optimisation, which sees no use of the
// address before its own code is made and would drop it.
extern "C" {
unsigned long UnreportedModulePath(void* module, char* buffer, unsigned long size);
unsigned long GetModuleFileNameA(void* module, char* buffer, unsigned long size) {
    return UnreportedModulePath(module, buffer, size);
}
void* __imp_GetModuleFileNameA = reinterpret_cast<void*>(&GetModuleFileNameA);
}
