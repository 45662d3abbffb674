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

// No top-level windows to tell: the broadcast is handled at once.
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result) {
    TRACED_CALL call("user32.SendMessageTimeoutA",
                     {TRACED_CALL::Value(window), TRACED_CALL::Value(message), TRACED_CALL::Value(wParam),
                      TRACED_CALL::Value(static_cast<std::uintptr_t>(lParam)), TRACED_CALL::Value(flags),
                      TRACED_CALL::Value(timeout), TRACED_CALL::Value(result)});
    if (result != nullptr) *result = 0;
    return call.Return(LRESULT{1});
}
