// Baseline for the launch figures that the launcher's start is held to: the null
// launcher, which also sets the process locale the launcher cannot do without
// (the C run-time's "rus", by the launcher's own ApplyProcessLocale).
#include "core/process_locale.h"
#include "minimal_launch.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    ApplyProcessLocale();
    StartHostAndWait();
    return 0;
}
