#include "fonts/font_list.h"

// Font registration arrives with its own change; until then the run has none.
void FONT_LIST::Load(const ANSI_TEXT&) {}
void FONT_LIST::Release() {}
