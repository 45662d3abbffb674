// Opens each path given (the POSIX form) for DELETE access with full sharing, as
// the update step's probe does, and prints a line per path: "opens", or "fails"
// and the error. Run natively as another user, it shows the layer's rule for
// deletion.
#include <cstdio>

#include "platform/platform.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const HANDLE file = CreateFileA(LauncherPathOf(argv[i]).c_str(), DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::printf("fails %u\n", static_cast<unsigned>(GetLastError()));
        } else {
            std::printf("opens\n");
            CloseHandle(file);
        }
    }
    return 0;
}
