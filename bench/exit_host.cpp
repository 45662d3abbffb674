// The runtime host of the benchmarks: it ends at once, so a run measures the launcher.
#include "platform/platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
