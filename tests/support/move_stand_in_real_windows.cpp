// kernel32's own MoveFileExA and Sleep, found at run time: their import names
// belong to the stand-ins (move_stand_in_windows.cpp).
#include "platform/platform.h"

namespace {

// CALL must carry WINAPI and the exact parameters, since nothing checks the cast. The step through
// void* avoids compiler warnings about casts between unlike function types. The module handle
// needs no release: GetModuleHandleA adds no reference, and kernel32 stays loaded in every Windows
// process.
template <typename CALL>
CALL Kernel32Call(const char* name) {
    return reinterpret_cast<CALL>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

}  // namespace

extern "C" BOOL RealMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    // Looked up once, at the first call; the language makes this initialisation safe between
    // threads.
    static const auto call = Kernel32Call<BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD)>("MoveFileExA");
    return call(from, to, flags);
}

extern "C" void RealSleep(DWORD milliseconds) {
    static const auto call = Kernel32Call<void(WINAPI*)(DWORD)>("Sleep");
    call(milliseconds);
}

extern "C" HANDLE RealCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile) {
    static const auto call =
        Kernel32Call<HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)>("CreateFileA");
    return call(path, access, share, security, disposition, flags, templateFile);
}

extern "C" BOOL RealFlushFileBuffers(HANDLE file) {
    static const auto call = Kernel32Call<BOOL(WINAPI*)(HANDLE)>("FlushFileBuffers");
    return call(file);
}
