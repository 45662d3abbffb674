// The legacy ANSI code pages the launcher may meet (Windows before 10 version
// 1903 ignores its manifest's UTF-8): names of an update they cannot hold.
#pragma once

#include <vector>

#include "util/text.h"

struct CODE_PAGE_WARNING {
    const char* name;  // stable: "id-outside-legacy-code-pages", "target-outside-legacy-code-pages"
    ANSI_TEXT text;
};

// The warnings of make-update for the targets (UTF-8) and the application id
// that a common legacy code page (1252, 1250, 932, 936) cannot hold, one a
// name, naming the pages and what the launcher does on such a system.
std::vector<CODE_PAGE_WARNING> LegacyCodePageWarnings(const std::vector<UTF8_TEXT>& targets,
                                                      const UTF8_TEXT& applicationId);
