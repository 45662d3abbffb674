// Where the launcher finds things: its install folder and the per-user storage.
#pragma once

#include "util/byte_buffer.h"
#include "util/text.h"

// The executable's full path, read into buffer, which grows by 260 bytes while
// the path does not fit. False when the system keeps failing to report it.
bool ReadModulePath(BYTE_BUFFER& buffer, ANSI_TEXT& modulePath);

// The module path up to and including its last backslash; empty without one.
ANSI_TEXT InstallFolderOf(const ANSI_TEXT& modulePath);

// The value of an environment variable, read through buffer; empty when unset.
ANSI_TEXT ReadEnvironmentVariable(BYTE_BUFFER& buffer, const char* name);

// Whether the launcher has per-user storage, and why not.
enum class STORAGE_VERDICT {
    USABLE,
    // Without AppData the per-user storage would be the root of the current
    // drive, where any local user can write.
    NO_APPDATA,
    // An id that is not one plain name would lead into another application's storage.
    ID_NOT_A_NAME,
    // Windows would read the id as another name: a trailing dot or blank, a
    // control character, a device's name, dots only.
    ID_READ_AS_ANOTHER_NAME,
    // A legacy ANSI code page lacks a character of the id (or it is no UTF-8).
    ID_OUTSIDE_THE_CODE_PAGE,
    // Such an id's folder stands, but the volume gives it no short name the
    // code page holds: the launcher says so and starts nothing (ReachIdFolder).
    ID_FOLDER_NAME_UNUSABLE,
};

// A short, stable word for each verdict, for the tools' reports.
const char* StorageVerdictName(STORAGE_VERDICT verdict);

struct USER_STORAGE {
    STORAGE_VERDICT verdict = STORAGE_VERDICT::NO_APPDATA;
    ANSI_TEXT applicationDataFolder;  // the AppData root (AppData and "\") and the id
};

// The per-user storage for the AppData value and the application id.
USER_STORAGE UserStorageOf(const ANSI_TEXT& appData, const UTF8_TEXT& applicationId);
