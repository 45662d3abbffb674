// The stand-ins under the calls' names in the POSIX layer: the program is linked
// with --wrap for both (tests/CMakeLists.txt), so every call from another object
// file reaches __wrap_<name>, and __real_<name> is the layer's own. The names are
// the C++ ones of the layer's declarations.
#include "platform/platform.h"

extern "C" BOOL StandInMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
extern "C" void StandInSleep(DWORD milliseconds);

extern "C" {
BOOL __real__Z11MoveFileExAPKcS0_j(LPCSTR from, LPCSTR to, DWORD flags);
void __real__Z5Sleepj(DWORD milliseconds);

BOOL __wrap__Z11MoveFileExAPKcS0_j(LPCSTR from, LPCSTR to, DWORD flags) { return StandInMoveFileExA(from, to, flags); }
void __wrap__Z5Sleepj(DWORD milliseconds) { StandInSleep(milliseconds); }

BOOL RealMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) { return __real__Z11MoveFileExAPKcS0_j(from, to, flags); }
void RealSleep(DWORD milliseconds) { __real__Z5Sleepj(milliseconds); }
}
