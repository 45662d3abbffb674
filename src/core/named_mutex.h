// A named mutex of the session, as the launcher's locks use it: reached even
// where another of the user's processes made it with less than full access for
// this one, and released, if held, when the object goes.
#pragma once

#include "platform/platform.h"
#include "util/text.h"

// How a wait for a mutex ended.
enum class MUTEX_TAKE {
    TAKEN,  // held now; also when its last holder died holding it (abandoned)
    BUSY,   // another holds it past the wait, or it stands but may not be waited on
    NONE,   // there is none: the system gave none, or (opening only) none stands
};

class NAMED_MUTEX {
public:
    // CREATE makes it where none stands; OPEN only opens one that stands (a
    // probe that must not leave a mutex behind).
    enum class WAY { CREATE, OPEN };
    // A mutex that denies this process full access (an elevated launcher of the
    // same user made it) is opened for waiting alone, which is all a lock needs:
    // with SYNCHRONIZE a process may take it and release it.
    NAMED_MUTEX(const ANSI_TEXT& name, WAY way);
    ~NAMED_MUTEX();
    NAMED_MUTEX(const NAMED_MUTEX&) = delete;
    NAMED_MUTEX& operator=(const NAMED_MUTEX&) = delete;

    // Waits at most milliseconds for it. Taken, it is held until Release or the
    // object goes; the system releases it if the process dies.
    MUTEX_TAKE Take(DWORD milliseconds);
    void Release();

private:
    HANDLE handle_ = nullptr;
    bool stands_ = false;  // without a handle: it stands, but not for this process
    bool held_ = false;
};
