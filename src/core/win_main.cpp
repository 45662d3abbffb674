// The launcher's entry: nothing but the run cycle; its result is the exit code.
#include "core/run_cycle.h"
#include "platform/platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunLauncher(); }
