#include "fonts/font_scope.h"

// Only the process that registered the fonts can use them.
const DWORD kFontScopeFlags = FR_PRIVATE;
