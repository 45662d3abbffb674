// Stand-ins for the system's MoveFileExA, Sleep, CreateFileA and FlushFileBuffers, linked into live_faults_tests
// in place of the real calls (move_stand_in_posix.cpp, move_stand_in_windows.cpp),
// so a test can make a move fail with any error code and see each delay the
// update step asks for without waiting it. With no MOVE_STAND_IN alive, both
// pass every call through to the real ones.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

struct MOVE_CALL {
    std::string from, to;  // in the launcher's form, as passed
    // The bytes of the watched file (MOVE_STAND_IN::Watch) at the moment of the call.
    std::optional<std::string> watched;
    // How many FlushFileBuffers calls came before this one.
    std::size_t flushesBefore = 0;
};

// For its life, every move and every delay is recorded, and Sleep returns at
// once. The first `failures` moves whose source holds `match` (empty: every
// move) fail with error, touching nothing; the others pass through.
class MOVE_STAND_IN {
public:
    explicit MOVE_STAND_IN(DWORD error = ERROR_SUCCESS, std::size_t failures = 0, const std::string& match = "");
    ~MOVE_STAND_IN();
    MOVE_STAND_IN(const MOVE_STAND_IN&) = delete;
    MOVE_STAND_IN& operator=(const MOVE_STAND_IN&) = delete;

    // A file (launcher form) whose bytes each move call notes.
    void Watch(const std::string& path);
    // From now on each open for DELETE alone (the move's probe) of a path that
    // holds match (empty: every path) is refused with error, or passes through
    // to the system where error is ERROR_SUCCESS; each probe is recorded (Probes),
    // the others passing through.
    void ProbeAnswers(DWORD error, const std::string& match = "");
    // The next `count` opens for reading of a path that holds match fail with a
    // sharing violation, as while another program holds the file without sharing.
    void RefuseReads(const std::string& match, std::size_t count);
    const std::vector<std::string>& Probes() const;
    // The same for each open for FILE_ADD_FILE alone (a folder asked whether a
    // file may be added to it), recorded apart (FolderProbes).
    void FolderProbeAnswers(DWORD error);
    const std::vector<std::string>& FolderProbes() const;
    const std::vector<MOVE_CALL>& Moves() const;
    const std::vector<DWORD>& Sleeps() const;
};

// A count of failures that never runs out.
inline constexpr std::size_t kEveryMove = static_cast<std::size_t>(-1);
