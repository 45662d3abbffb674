// Holds the window system for the whole of a benchmark run under wine, as a
// user's desktop session does: asking for the desktop window starts wine's
// desktop process, which then stays while this program waits for its standard
// input to close. Without it every run that loads USER32 would pay for starting
// that process again.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (GetDesktopWindow() == nullptr) return 1;
    char byte;
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read > 0) {
    }
    return 0;
}
