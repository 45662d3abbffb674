// A destination that a move cannot replace for a reason outside the update, as
// another program or a lacking right would make it: natively the file is made
// immutable (root on a file system with the flag, as here), under wine this
// process holds it open without sharing. Undone when the object goes.
#pragma once

#include "support/test_support.h"

class UNREPLACEABLE_FILE {
public:
    explicit UNREPLACEABLE_FILE(const fs::path& path);
    ~UNREPLACEABLE_FILE() { Release(); }
    UNREPLACEABLE_FILE(const UNREPLACEABLE_FILE&) = delete;
    UNREPLACEABLE_FILE& operator=(const UNREPLACEABLE_FILE&) = delete;

    // False when this system could not make it so (natively: not root, or a
    // file system without the flag); the test is then skipped.
    bool Holds() const { return holds_; }
    void Release();
    // The system's error a move over it fails with: ERROR_ACCESS_DENIED on both
    // builds (natively EPERM, under wine a rename over a file held open).
    static DWORD MoveError();
    // What the record gives for it once the retries are spent: the probe opens
    // it (or meets the holder), so it is kept as in use (32), not as the move's error.
    static DWORD RecordedError() { return ERROR_SHARING_VIOLATION; }

private:
    fs::path path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool holds_ = false;
};
