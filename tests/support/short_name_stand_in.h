// A stand-in for GetShortPathNameA, linked into unit_tests natively in place of
// the POSIX layer's (short_name_stand_in_posix.cpp), whose file systems keep no
// short names: a test of the start by short names needs some. On Windows the
// system's own short names serve (short_name_stand_in_windows.cpp).
#pragma once

#include <string>
#include <vector>

// The short form of a path that stands, as GetShortPathNameA gives it while a
// SHORT_NAME_STAND_IN lives: natively each component of more than 8 bytes as
// its first 6 and "~1"; on Windows the system's answer (the path itself when it
// has none).
std::string ShortFormOf(const std::string& path);

// For its life, natively, each call is recorded and a path that stands comes
// back as ShortFormOf gives it; one that does not stand fails as the layer's
// call fails. With none alive, calls pass through. On Windows nothing is
// recorded: the system answers.
class SHORT_NAME_STAND_IN {
public:
    SHORT_NAME_STAND_IN();
    ~SHORT_NAME_STAND_IN();
    SHORT_NAME_STAND_IN(const SHORT_NAME_STAND_IN&) = delete;
    SHORT_NAME_STAND_IN& operator=(const SHORT_NAME_STAND_IN&) = delete;

    // The paths asked for, as passed, in order.
    const std::vector<std::string>& Calls() const;
};
