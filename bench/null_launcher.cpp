// Baseline for the launch figures: the least a launcher does, start the host and wait.
#include "minimal_launch.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    StartHostAndWait();
    return 0;
}
