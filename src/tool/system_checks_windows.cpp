/*
 * Answers the tool's system questions for Windows, where three of them have a fixed answer and
 * only the code page check asks the system.
 */
#include <string>

#include "platform/platform.h"
#include "tool/system_checks.h"

bool MayBeExecuted(const ANSI_TEXT&) { return true; }

std::vector<UTF8_TEXT> NamesNoListingGives(const ANSI_TEXT&) { return {}; }

std::size_t LongestNameInBytes(const ANSI_TEXT&) { return 0; }

bool CodePageHolds(unsigned codePage, const UTF8_TEXT& utf8) {
    if (utf8.empty()) return true;
    const int length = static_cast<int>(utf8.size());
    // The strict flag makes malformed UTF-8 fail here, so it counts as not held.
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (units <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, &wide[0], units);
    BOOL defaulted = FALSE;
    // Without an output buffer this only measures, yet it still sets defaulted when a character
    // has no place in the page.
    const int bytes = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, nullptr, &defaulted);
    return bytes > 0 && !defaulted;
}
