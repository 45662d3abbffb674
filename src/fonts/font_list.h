// The application's private fonts, registered for the duration of the run.
#pragma once

#include "util/text.h"

class FONT_LIST {
public:
    FONT_LIST() = default;
    ~FONT_LIST() { Release(); }
    FONT_LIST(const FONT_LIST&) = delete;
    FONT_LIST& operator=(const FONT_LIST&) = delete;

    // Registers every "*.ttf" file of folder (no trailing backslash) privately.
    void Load(const ANSI_TEXT& folder);
    // Withdraws every registration Load made.
    void Release();
};
