// The POSIX program entry hands over to WinMain, as the Windows run-time does.
#include "platform/platform.h"

int main() {
    char commandLine[] = "";
    return WinMain(nullptr, nullptr, commandLine, 1);
}
