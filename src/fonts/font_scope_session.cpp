#include "fonts/font_scope.h"

// Every program of the session can use the fonts while they are registered.
const DWORD kFontScopeFlags = 0;
