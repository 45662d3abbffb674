// A program whose top-level windows are slow to answer, as a busy or hung
// program's are. One thread owns all of them:
//   hung_window            one window whose thread never reads its messages again;
//   hung_window busy N     N windows whose thread reads its messages every 4.5 s,
//                          so it is busy but never counted as hung (that takes 5 s).
// Once the windows stand it writes hung_window.ready beside itself. It ends when
// hung_window.stop appears there, or after two minutes, so it never outlives a
// test; before it ends it reads what is waiting in its queue and writes into
// hung_window.notices how many font-change notices each window got, a line each.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Below the 5 s after which the system counts a thread that reads no messages as hung.
const DWORD kBusyPeriodMs = 4500;
const DWORD kLifetimeMs = 120000;

std::map<HWND, int> fontNotices;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_FONTCHANGE) ++fontNotices[window];
    return DefWindowProcA(window, message, wParam, lParam);
}

void ReadMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

}  // namespace

int main(int argc, char** argv) {
    const bool busy = argc == 3 && std::string(argv[1]) == "busy";
    const int windowCount = busy ? std::atoi(argv[2]) : 1;
    if (windowCount < 1) return 3;

    char module[4096] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    const fs::path folder = fs::u8path(module).parent_path();

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LauncherTestHungWindow";
    if (RegisterClassA(&windowClass) == 0) return 1;
    std::vector<HWND> windows;
    for (int i = 0; i < windowCount; ++i) {
        // Without a display wine makes no window: then no ready file either.
        const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "slow", WS_OVERLAPPEDWINDOW, 10 * i, 10 * i,
                                            200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
        if (window == nullptr) return 2;
        ShowWindow(window, SW_SHOWNORMAL);
        windows.push_back(window);
    }
    ReadMessages();
    fontNotices.clear();  // none can have come yet; whatever did is not the launcher's

    std::ofstream(folder / "hung_window.ready").put('1');
    const auto stopped = [&] { return fs::exists(folder / "hung_window.stop"); };
    const ULONGLONG start = GetTickCount64();
    ULONGLONG lastRead = start;
    while (GetTickCount64() - start < kLifetimeMs && !stopped()) {
        Sleep(50);
        if (busy && GetTickCount64() - lastRead >= kBusyPeriodMs) {
            ReadMessages();
            lastRead = GetTickCount64();
        }
    }
    // Notices left waiting in the queue count too: they reached the window.
    ReadMessages();
    std::ofstream notices(folder / "hung_window.notices");
    for (const HWND window : windows) notices << fontNotices[window] << '\n';
    return 0;
}
