#include "platform/platform.h"
#include "tool/system_checks.h"

bool MayBeExecuted(const ANSI_TEXT&) { return true; }

std::vector<UTF8_TEXT> NamesNoListingGives(const ANSI_TEXT&) { return {}; }

std::size_t LongestNameInBytes(const ANSI_TEXT&) { return 0; }
