// Whether the module path the ANSI code page gives names the launcher itself.
#pragma once

#include "util/text.h"

// True when modulePath, as GetModuleFileNameA reported it, is the executable's
// path exactly: read back through the ANSI code page it gives the system's own
// UTF-16 path (GetModuleFileNameW). On a legacy code page a character the page
// cannot hold comes out as a look-alike ("Łinst" as "Linst") or "?", and the
// path then names another folder, or none. Lack of memory is raised.
bool NamesTheExecutable(const ANSI_TEXT& modulePath);
