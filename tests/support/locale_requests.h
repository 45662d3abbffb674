// The locales that programs started by a test ask the C run-time for, in order:
// natively recorded by a stand-in for setlocale that the started programs load
// first (support/locale_recorder.c), under wine read from the C run-time's own
// trace (WINEDEBUG=trace+msvcrt), which names each language a setlocale looks up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

class LOCALE_REQUESTS {
public:
    LOCALE_REQUESTS();
    ~LOCALE_REQUESTS();
    LOCALE_REQUESTS(const LOCALE_REQUESTS&) = delete;
    LOCALE_REQUESTS& operator=(const LOCALE_REQUESTS&) = delete;

    // The names asked for so far ("rus", "ru_RU.UTF-8"), oldest first.
    std::vector<std::string> Names() const;

private:
    std::vector<std::unique_ptr<SCOPED_VARIABLE>> variables_;  // what the started programs are told
    fs::path file_;            // where the requests are written
    std::uintmax_t from_ = 0;  // what the file held before
};
