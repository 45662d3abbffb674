// The delay-load failure hook, alone and through the run-time library's own
// delay-load helper: a library that cannot be loaded and a function a library
// lacks each give a call that does nothing and returns 0, where the helper
// would otherwise raise an exception nothing catches.
#include <windows.h>

#include <cstdio>
#include <delayimp.h>
#include <gtest/gtest.h>

// Delay-loaded from tests/support/missing_library.def and missing_function.def.
extern "C" __declspec(dllimport) int WINAPI CallIntoAMissingLibrary(HWND, LPCSTR, LPCSTR, UINT);
extern "C" __declspec(dllimport) BOOL WINAPI LauncherTestFunctionKernel32Lacks(HWND, UINT, WPARAM, LPARAM);

namespace {

using FOUR_ARGUMENTS = INT_PTR(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);

TEST(DelayLoadFailureHook, AFailedLoadAndAFailedLookupEachGiveACallReturningZero) {
    ASSERT_NE(__pfnDliFailureHook2, nullptr);
    DelayLoadInfo info = {};
    info.cb = sizeof info;
    info.szDll = "user32.dll";
    info.dlp.fImportByName = TRUE;
    info.dlp.szProcName = "MessageBoxA";

    // A library that did not load: a module to look the function up in, which has none.
    const auto module = reinterpret_cast<HMODULE>(__pfnDliFailureHook2(dliFailLoadLib, &info));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "MessageBoxA"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "AddFontResourceExA"), nullptr);

    // A lookup that failed: a function that does nothing and returns 0, whatever it is given.
    const FARPROC call = __pfnDliFailureHook2(dliFailGetProc, &info);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(reinterpret_cast<FOUR_ARGUMENTS>(reinterpret_cast<void*>(call))(nullptr, "Corrupt application.", "Error", MB_OK | MB_ICONERROR), 0);

    // Nothing else is the hook's to answer.
    for (const unsigned notification : {unsigned{dliStartProcessing}, unsigned{dliNotePreLoadLibrary},
                                        unsigned{dliNotePreGetProcAddress}, unsigned{dliNoteEndProcessing}})
        EXPECT_EQ(__pfnDliFailureHook2(notification, &info), nullptr) << notification;
}

// Under wine a program that an exception ends exits with 0, which would read
// as a test passed: this ends it with the exception's code instead.
LONG WINAPI EndWithTheExceptionsCode(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    std::fprintf(stderr, "unhandled exception 0x%08lx\n", static_cast<unsigned long>(code));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The helper's own path: without the hook each call below raises 0xC06D007E
// (module not found) or 0xC06D007F (procedure not found) and ends the program.
TEST(DelayLoadFailureHook, TheHelperGoesOnWithoutTheLibraryOrTheFunction) {
    SetUnhandledExceptionFilter(EndWithTheExceptionsCode);
    for (int call = 0; call < 2; ++call) {  // the second call goes through the filled import address
        EXPECT_EQ(CallIntoAMissingLibrary(nullptr, "text", "caption", MB_OK), 0) << call;
        EXPECT_EQ(LauncherTestFunctionKernel32Lacks(HWND_BROADCAST, WM_FONTCHANGE, 0, 0), 0) << call;
    }
}

}  // namespace
