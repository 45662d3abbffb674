// What a delay-loaded USER32 or GDI32 call does when its DLL cannot be loaded
// (no desktop heap left, a service session) or lacks the function: without a
// failure hook the delay-load helper raises an exception nothing catches, and
// the launcher dies before the host starts. With it the call does nothing and
// returns 0: no font is registered, no notice sent, no message box shown, and
// the run goes on.
#include <windows.h>

#include <delayimp.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Every function the launcher delay-loads returns an int or a BOOL, and on x64
// the caller removes its own arguments: one function returning 0 stands in for
// them all.
INT_PTR WINAPI DelayLoadedCallNotMade() { return 0; }

FARPROC WINAPI DelayLoadFailed(unsigned notification, PDelayLoadInfo) {
    // A library that did not load is replaced by the launcher's own image, which
    // exports nothing: the helper's lookup in it fails, and so comes back here.
    if (notification == dliFailLoadLib) return reinterpret_cast<FARPROC>(&__ImageBase);
    if (notification == dliFailGetProc) return reinterpret_cast<FARPROC>(&DelayLoadedCallNotMade);
    return nullptr;
}

}  // namespace

// The helper's hook, declared (with C linkage) by <delayimp.h>; this definition
// replaces the run-time library's empty one.
PfnDliHook __pfnDliFailureHook2 = DelayLoadFailed;
