// One launcher per application at a time does the housekeeping (restart marker
// and update step): the one that holds the application's mutex. A second start
// while the host runs must not take the marker or the staging folder from under
// the first one's host, which may still be staging.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "util/text.h"

// The mutex's name in the session's namespace: a fixed prefix and a hash of the
// id in hexadecimal, so any id (with backslashes, of any length) gives a valid name.
ANSI_TEXT HousekeepingMutexName(std::string_view applicationId);

class HOUSEKEEPING_LOCK {
public:
    HOUSEKEEPING_LOCK() = default;
    // Held until the launcher ends; the system releases it if the launcher dies.
    ~HOUSEKEEPING_LOCK();
    HOUSEKEEPING_LOCK(const HOUSEKEEPING_LOCK&) = delete;
    HOUSEKEEPING_LOCK& operator=(const HOUSEKEEPING_LOCK&) = delete;

    // True when this launcher may do the housekeeping: it now holds the mutex,
    // or the system gave none at all (a launcher then acts as if alone). False
    // while another launcher of the application holds it; this one never waits.
    bool Take(std::string_view applicationId);

private:
    HANDLE mutex_ = nullptr;
};
