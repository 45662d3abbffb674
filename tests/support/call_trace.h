// What a program started by a test asked of the system, read from the system's
// own call trace: wine's relay trace (WINEDEBUG=+relay) in the Windows build,
// the POSIX layer's trace, written in the same format, natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

struct SYSTEM_CALL {
    std::string function;                // without its DLL: "AddFontResourceExA"
    std::vector<std::string> arguments;  // numbers and pointers "0x1f", strings "\"text\"" unescaped
    std::string result;                  // as a number; empty when the trace shows none
};

// Parses trace lines ("<thread>:Call <dll>.<function>(<arguments>)" and
// "<thread>:Ret  <dll>.<function>() retval=<hex>"), keeping the calls of one
// thread to the named functions, in order; other lines are skipped.
std::vector<SYSTEM_CALL> ParseCallTrace(const std::string& trace, DWORD threadId,
                                        const std::vector<std::string>& functions);

// What is wrong with the folder listings among calls (FindFirstFileA,
// FindNextFileA, FindClose), one line each: a handle FindFirstFileA returned that
// no FindClose ends, and a FindNextFileA or FindClose on a handle that is not
// open (never returned, or closed already). Empty when every listing started is
// ended exactly once. A handle the system gives again after its close is a new listing.
std::vector<std::string> ListingFaults(const std::vector<SYSTEM_CALL>& calls);

// Under wine: the file that the wine-run-captured wrapper keeps the test's Unix
// standard error in, which the programs the test starts inherit, and with it
// what wine traces for them. Throws when the test runs without the wrapper.
fs::path CapturedStandardError();

// Traces the named functions in every program started while it lives.
class CALL_TRACE {
public:
    explicit CALL_TRACE(std::vector<std::string> functions);
    ~CALL_TRACE();
    CALL_TRACE(const CALL_TRACE&) = delete;
    CALL_TRACE& operator=(const CALL_TRACE&) = delete;

    // The traced calls made so far by one thread, such as a started program's main thread.
    std::vector<SYSTEM_CALL> CallsOf(DWORD threadId) const;
    // The libraries attached to a process on that thread so far, lower-case names in
    // order: under wine every DLL; natively the libraries the layer opens at run time.
    std::vector<std::string> LibrariesLoadedBy(DWORD threadId) const;

private:
    std::string Trace() const;  // what was written since the trace started

    // Each build's way of switching the trace on and off (call_trace_windows.cpp, call_trace_posix.cpp).
    void Start();
    void Stop();

    std::vector<std::string> functions_;
    fs::path file_;            // where the trace is written
    std::uintmax_t from_ = 0;  // what the file held before
    std::optional<SCOPED_VARIABLE> switch_;  // what turns the trace on in started programs
};
