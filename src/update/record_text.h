// Targets written into the launcher's own text files (the record, the whole
// step's journal): one line each, so "%", control characters and DEL go as "%"
// and two upper-case hex digits, and no target can end a line or forge one.
#pragma once

#include <optional>
#include <string_view>

#include "util/text.h"

// The bytes a target holds that are written as "%" and two hex digits.
inline bool EscapedInTheRecord(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '%'; }

std::size_t EscapedLength(std::string_view target);
void AppendEscaped(ANSI_TEXT& text, std::string_view target);
// The escapes of text undone into target; false for an escape no writer makes.
bool Unescape(std::string_view text, std::string& target);

// A decimal number as the writers write one: at most 19 digits (so it cannot
// overflow), no leading zero; or nothing.
std::optional<unsigned long long> DecimalOf(std::string_view text);
