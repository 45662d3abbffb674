#include "core/named_mutex.h"

NAMED_MUTEX::NAMED_MUTEX(const ANSI_TEXT& name, WAY way) {
    if (way == WAY::CREATE) {
        handle_ = CreateMutexA(nullptr, FALSE, name.c_str());
        if (handle_ != nullptr || GetLastError() != ERROR_ACCESS_DENIED) return;
    }
    handle_ = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    // Denied even that: another of the user's launchers holds it out of reach.
    stands_ = handle_ == nullptr && GetLastError() == ERROR_ACCESS_DENIED;
}

NAMED_MUTEX::~NAMED_MUTEX() {
    Release();
    if (handle_ != nullptr) CloseHandle(handle_);
}

MUTEX_TAKE NAMED_MUTEX::Take(DWORD milliseconds) {
    if (handle_ == nullptr) return stands_ ? MUTEX_TAKE::BUSY : MUTEX_TAKE::NONE;
    const DWORD wait = WaitForSingleObject(handle_, milliseconds);
    held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    return held_ ? MUTEX_TAKE::TAKEN : MUTEX_TAKE::BUSY;
}

void NAMED_MUTEX::Release() {
    if (held_) ReleaseMutex(handle_);
    held_ = false;
}
