// Window-system calls: there is no window system, so each does the least it can.
#include <cstdio>

#include "platform/platform.h"

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return 1;  // IDOK
}

// No top-level windows to tell: the broadcast is handled at once.
LRESULT SendMessageA(HWND, UINT, WPARAM, LPARAM) { return 0; }
