// Under wine: held open without sharing, as a scanner or a lingering child holds a file.
#include "support/unreplaceable.h"

UNREPLACEABLE_FILE::UNREPLACEABLE_FILE(const fs::path& path) : path_(path) {
    handle_ = CreateFileA(LauncherPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    holds_ = handle_ != INVALID_HANDLE_VALUE;
}

void UNREPLACEABLE_FILE::Release() {
    if (holds_) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    holds_ = false;
}

// Wine refuses a rename over a file held without delete sharing so; Windows
// itself gives ERROR_SHARING_VIOLATION.
DWORD UNREPLACEABLE_FILE::MoveError() { return ERROR_ACCESS_DENIED; }
