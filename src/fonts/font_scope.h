// Who may use the fonts the launcher registers: the packager's choice, made
// when the launcher is built (LAUNCHER_FONT_SCOPE, see the README). Each scope
// is one file, font_scope_<scope>.cpp, that defines the flags.
#pragma once

#include "platform/platform.h"

// What AddFontResourceExA and RemoveFontResourceExA are given: FR_PRIVATE (the
// launcher's own process alone, so not the host) or 0 (every program of the
// session, the host included, until the fonts are withdrawn).
extern const DWORD kFontScopeFlags;
