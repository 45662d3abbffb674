// Baseline for the launch figures with fonts: the null launcher that also registers
// every data\fonts\*.ttf privately around the launch, with the two notices.
#include "minimal_launch.h"

namespace {

const int kMaxFonts = 8;

// As the launcher's: to every top-level window, waiting for none.
void BroadcastFontChange() { SendNotifyMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

char fonts[kMaxFonts][MAX_PATH];
int fontCount = 0;

void RegisterFonts() {
    char pattern[MAX_PATH];
    if (!BesideThisProgram("data\\fonts\\*.ttf", pattern, sizeof pattern)) return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        char name[MAX_PATH] = "data\\fonts\\";
        int length = 11;
        for (const char* c = found.cFileName; *c != '\0' && length + 1 < MAX_PATH; ++c) name[length++] = *c;
        name[length] = '\0';
        if (fontCount < kMaxFonts && BesideThisProgram(name, fonts[fontCount], MAX_PATH) &&
            AddFontResourceExA(fonts[fontCount], FR_PRIVATE, nullptr) > 0)
            ++fontCount;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    BroadcastFontChange();
}

void WithdrawFonts() {
    for (int i = 0; i < fontCount; ++i) RemoveFontResourceExA(fonts[i], FR_PRIVATE, nullptr);
    BroadcastFontChange();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RegisterFonts();
    StartHostAndWait();
    WithdrawFonts();
    return 0;
}
