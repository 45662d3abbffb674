// The calling thread's last error, as kernel32 keeps it, and how the layer's
// failures translate into it.
#include <cerrno>

#include "platform/posix/posix_layer.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

namespace posix_layer {

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL FailWithErrno(int error) {
    switch (error) {
    case ENOENT: return Fail(ERROR_FILE_NOT_FOUND);
    case ENOTDIR: return Fail(ERROR_PATH_NOT_FOUND);
    case EEXIST: return Fail(ERROR_ALREADY_EXISTS);
    case ENOTEMPTY: return Fail(ERROR_DIR_NOT_EMPTY);
    case EXDEV: return Fail(ERROR_NOT_SAME_DEVICE);
    case ENAMETOOLONG: return Fail(ERROR_FILENAME_EXCED_RANGE);
    case ENOMEM: return Fail(ERROR_NOT_ENOUGH_MEMORY);
    case EBUSY:
    case ETXTBSY: return Fail(ERROR_SHARING_VIOLATION);
    default: return Fail(ERROR_ACCESS_DENIED);
    }
}

}  // namespace posix_layer
