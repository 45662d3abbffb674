// The system's ANSI code page, in which every path the launcher hands to the
// ANSI calls is written: its lead bytes, and names from the manifest and the
// descriptor (UTF-8) converted to it. These conversions are the only way
// between UTF8_TEXT and ANSI_TEXT.
#pragma once

#include <cstddef>
#include <string>

#include "names/windows_names.h"
#include "util/text.h"

// The lead bytes of the ANSI code page, asked of the system once (none unless
// it is a double-byte one).
const LEAD_BYTES& AnsiLeadBytes();

// utf8 in the ANSI code page, into ansi: on UTF-8, the same bytes. False when
// utf8 is no UTF-8 or holds a character the code page lacks (a best fit, "?"
// or another look-alike, would name another file).
bool ToAnsiCodePage(const UTF8_TEXT& utf8, ANSI_TEXT& ansi);

// ansi in UTF-16, its units' bytes into wide (a byte string: no other container
// is linked in). False for bytes that are no character of the code page.
bool WideOfAnsi(const ANSI_TEXT& ansi, std::string& wide);

// The other way, for names a listing gives: ansi in UTF-8, into utf8; on UTF-8
// the same bytes. False for bytes that are no character of the code page.
bool FromAnsiCodePage(const ANSI_TEXT& ansi, UTF8_TEXT& utf8);

// UTF-16 (its units' bytes, as WideOfAnsi gives them) in the ANSI code page,
// into ansi. False when it holds a character the code page lacks: no best fit.
bool AnsiOfWide(const std::string& wide, ANSI_TEXT& ansi);
