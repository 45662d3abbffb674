// The few questions launcher-tool asks that the launcher's seam has no call
// for, answered by the half of this file that suits the system
// (system_checks_posix.cpp, system_checks_windows.cpp).
#pragma once

#include <vector>

#include "util/text.h"

// True when this system would let the launcher start the file at path (launcher
// form) as a program: natively its execute permission, on Windows always (the
// system reads the file's header only when it starts it).
bool MayBeExecuted(const ANSI_TEXT& path);

// The names in folder (launcher form) that the launcher's listings leave out,
// because their Windows form cannot carry them: natively a name holding "\";
// none on Windows. In UTF-8, as the system keeps them.
std::vector<UTF8_TEXT> NamesNoListingGives(const ANSI_TEXT& folder);
