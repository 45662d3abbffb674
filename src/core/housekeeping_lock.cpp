#include "core/housekeeping_lock.h"

#include <cstdint>
#include <cstdio>

ANSI_TEXT HousekeepingMutexName(std::string_view applicationId) {
    // 64-bit FNV-1a: a mutex name may hold no backslash and at most MAX_PATH bytes.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : applicationId) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return ANSI_TEXT("Local\\launcher-housekeeping-") + hex;
}

HOUSEKEEPING_LOCK::~HOUSEKEEPING_LOCK() {
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool HOUSEKEEPING_LOCK::Take(std::string_view applicationId) {
    mutex_ = CreateMutexA(nullptr, FALSE, HousekeepingMutexName(applicationId).c_str());
    if (mutex_ == nullptr) return true;
    // Abandoned: its last holder died without releasing it; it is ours all the same.
    const DWORD wait = WaitForSingleObject(mutex_, 0);
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}
