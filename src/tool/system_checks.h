// The few questions launcher-tool asks that the launcher's seam has no call
// for, answered by the half of this file that suits the system
// (system_checks_posix.cpp, system_checks_windows.cpp).
#pragma once

#include <cstddef>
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

// The most bytes a name may take on the file system that holds folder (launcher
// form), or the nearest folder above it that stands: natively the volume's own
// bound (255 bytes on Linux's, whatever the characters); 0 on Windows, whose
// bound counts UTF-16 units, which make-update checks on every system.
std::size_t LongestNameInBytes(const ANSI_TEXT& folder);

// True when code page codePage (a Windows number: 1252, 1250, 932, 936) holds
// every character of utf8 as itself, no best fit: natively by the C library's
// iconv (the way there and back), on Windows by the system's own tables.
bool CodePageHolds(unsigned codePage, const UTF8_TEXT& utf8);
