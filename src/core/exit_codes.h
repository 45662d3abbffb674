// The launcher's exit codes: a stable list callers may script against.
#pragma once

enum EXIT_CODE : int {
    EXIT_DONE = 0,                   // the run cycle ran to its end
    EXIT_CORRUPT_APPLICATION = -1,   // the application descriptor did not load
    EXIT_NO_MODULE_PATH = 2,         // the system never reported the executable's path
    EXIT_OUT_OF_MEMORY = 3,          // memory ran out outside the guarded steps
    EXIT_UNUSABLE_FOLDER_NAME = 4,   // a folder it needs has no name the ANSI code page holds, not even a short one
    EXIT_UPDATE_STUCK = 5,           // a whole update cut short could not be undone: no host starts on a mix
};
