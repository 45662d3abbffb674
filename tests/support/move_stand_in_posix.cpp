// The stand-ins under the calls' names in the POSIX layer: the program is linked
// with --wrap for each (tests/CMakeLists.txt), so every call from another object
// file reaches __wrap_<name>, and __real_<name> is the layer's own. The names are
// the C++ ones of the layer's declarations.
#include "platform/platform.h"

// C linkage carries no parameter types, so the linker would not notice a mismatch: these
// declarations must be kept in step with the definitions by hand.
extern "C" BOOL StandInMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
extern "C" void StandInSleep(DWORD milliseconds);
extern "C" BOOL StandInFlushFileBuffers(HANDLE file);
extern "C" HANDLE StandInCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                     DWORD disposition, DWORD flags, HANDLE templateFile);

extern "C" {
// The mangled name spells the signature: 11 is the length of MoveFileExA, PKc a const char*, S0_
// the same type again and j an unsigned int. If the layer's declaration changes, this name, its
// __wrap_ twin and the linker option must change with it. C linkage keeps the compiler from
// mangling the name a second time.
BOOL __real__Z11MoveFileExAPKcS0_j(LPCSTR from, LPCSTR to, DWORD flags);
void __real__Z5Sleepj(DWORD milliseconds);
HANDLE __real__Z11CreateFileAPKcjjP19SECURITY_ATTRIBUTESjjPv(LPCSTR path, DWORD access, DWORD share,
                                                             LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                                             DWORD flags, HANDLE templateFile);
HANDLE __wrap__Z11CreateFileAPKcjjP19SECURITY_ATTRIBUTESjjPv(LPCSTR path, DWORD access, DWORD share,
                                                             LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                                             DWORD flags, HANDLE templateFile) {
    return StandInCreateFileA(path, access, share, security, disposition, flags, templateFile);
}
BOOL __real__Z16FlushFileBuffersPv(HANDLE file);
BOOL __wrap__Z16FlushFileBuffersPv(HANDLE file) { return StandInFlushFileBuffers(file); }
BOOL RealFlushFileBuffers(HANDLE file) { return __real__Z16FlushFileBuffersPv(file); }
HANDLE RealCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                       DWORD flags, HANDLE templateFile) {
    return __real__Z11CreateFileAPKcjjP19SECURITY_ATTRIBUTESjjPv(path, access, share, security, disposition, flags,
                                                                templateFile);
}

BOOL __wrap__Z11MoveFileExAPKcS0_j(LPCSTR from, LPCSTR to, DWORD flags) { return StandInMoveFileExA(from, to, flags); }
// With no plan active, a caller's Sleep runs through here, StandInSleep, RealSleep and __real_ to
// the layer; with one active it stops at StandInSleep.
void __wrap__Z5Sleepj(DWORD milliseconds) { StandInSleep(milliseconds); }

BOOL RealMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) { return __real__Z11MoveFileExAPKcS0_j(from, to, flags); }
void RealSleep(DWORD milliseconds) { __real__Z5Sleepj(milliseconds); }
}
