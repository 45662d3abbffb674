// A folder listing's handle, closed on every way out, an out-of-memory one included.
#pragma once

#include "platform/platform.h"

struct LISTING {
    HANDLE handle;
    ~LISTING() { FindClose(handle); }
};
