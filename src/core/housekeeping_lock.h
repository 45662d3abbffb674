// One launcher per application at a time does the housekeeping (restart marker
// and update step): the one that holds the application's mutex. A second start
// while the host runs must not take the marker or the staging folder from under
// the first one's host, which may still be staging.
#pragma once

#include <optional>
#include <string_view>

#include "core/named_mutex.h"
#include "util/text.h"

// The mutex's name in the session's namespace: a fixed prefix and a hash of the
// id in hexadecimal, so any id (with backslashes, of any length) gives a valid name.
ANSI_TEXT HousekeepingMutexName(std::string_view applicationId);
// The same form for the application's other locks (step_lock.h): the prefix
// "Local\launcher-" and what (a word, no backslash), then the id's hash.
ANSI_TEXT ApplicationMutexName(const char* what, std::string_view applicationId);

class HOUSEKEEPING_LOCK {
public:
    // True when this launcher may do the housekeeping: it now holds the mutex,
    // or the system gave none at all (a launcher then acts as if alone). False
    // while another launcher of the application holds it, an elevated one's
    // that this launcher may only wait on included, and where such a mutex
    // stands out of this launcher's reach; this one never waits. Held until the
    // launcher ends; the system releases it if the launcher dies.
    bool Take(std::string_view applicationId);

private:
    std::optional<NAMED_MUTEX> mutex_;
};
