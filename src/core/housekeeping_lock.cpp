#include "core/housekeeping_lock.h"

#include <cstdint>
#include <cstdio>

ANSI_TEXT ApplicationMutexName(const char* what, std::string_view applicationId) {
    // 64-bit FNV-1a: a mutex name may hold no backslash and at most MAX_PATH bytes.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : applicationId) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return ANSI_TEXT("Local\\launcher-") + what + "-" + hex;
}

ANSI_TEXT HousekeepingMutexName(std::string_view applicationId) {
    return ApplicationMutexName("housekeeping", applicationId);
}

bool HOUSEKEEPING_LOCK::Take(std::string_view applicationId) {
    mutex_.emplace(HousekeepingMutexName(applicationId), NAMED_MUTEX::WAY::CREATE);
    return mutex_->Take(0) != MUTEX_TAKE::BUSY;
}
