// Window-system calls: there is no window system, so each does the least it can.
#include <cstdio>

#include "platform/posix/posix_layer.h"

using namespace posix_layer;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    TRACED_CALL call("user32.MessageBoxA", {TRACED_CALL::Value(owner), TRACED_CALL::Text(text),
                                            TRACED_CALL::Text(caption), TRACED_CALL::Value(type)});
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return call.Return(1);  // IDOK
}

// No top-level windows to tell, and the call never waits for one anyway.
BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TRACED_CALL call("user32.SendNotifyMessageA",
                     {TRACED_CALL::Value(window), TRACED_CALL::Value(message), TRACED_CALL::Value(wParam),
                      TRACED_CALL::Value(static_cast<std::uintptr_t>(lParam))});
    return call.Return(TRUE);
}
