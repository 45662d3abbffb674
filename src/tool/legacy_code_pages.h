// The legacy ANSI code pages the launcher may meet (Windows before 10 version
// 1903 ignores its manifest's UTF-8): names of an update they cannot hold.
#pragma once

#include <vector>

#include "util/text.h"

// The warnings of make-update for the targets (UTF-8) and the application id
// that a common legacy code page (1252, 1250, 932, 936) cannot hold, one a
// name, naming the pages and what the launcher does on such a system.
std::vector<ANSI_TEXT> LegacyCodePageWarnings(const std::vector<UTF8_TEXT>& targets, const UTF8_TEXT& applicationId);
