// A program whose top-level window stops answering, as a hung program's does:
// it makes the window and then never reads its messages again. Once the window
// stands it writes hung_window.ready beside itself; it ends when
// hung_window.stop appears there, or after two minutes, so it never outlives a test.
#include <filesystem>
#include <fstream>

#include "platform/platform.h"

namespace fs = std::filesystem;

int main() {
    char module[4096] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    const fs::path folder = fs::u8path(module).parent_path();

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LauncherTestHungWindow";
    if (RegisterClassA(&windowClass) == 0) return 1;
    // Without a display wine makes no window: then no ready file either.
    const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "hung", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                        nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return 2;
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);

    std::ofstream(folder / "hung_window.ready").put('1');
    for (int i = 0; i < 1200 && !fs::exists(folder / "hung_window.stop"); ++i) Sleep(100);
    return 0;
}
