#include "util/code_page.h"

#include <string>

#include "platform/platform.h"

const LEAD_BYTES& AnsiLeadBytes() {
    static const LEAD_BYTES lead = LEAD_BYTES::Where([page = GetACP()](unsigned char byte) {
        return page != CP_UTF8 && IsDBCSLeadByteEx(page, byte) != 0;
    });
    return lead;
}

bool ToAnsiCodePage(const ANSI_TEXT& utf8, ANSI_TEXT& ansi) {
    const UINT page = GetACP();
    bool ascii = true;
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) > 0x7F) ascii = false;
    if (page == CP_UTF8 || ascii) {
        ansi = utf8;
        return true;
    }
    const int length = static_cast<int>(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (units <= 0) return false;
    std::basic_string<WCHAR> wide(static_cast<std::size_t>(units), WCHAR{0});
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, &wide[0], units) != units) return false;
    BOOL defaulted = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, nullptr, &defaulted);
    if (bytes <= 0 || defaulted) return false;
    ansi.assign(static_cast<std::size_t>(bytes), '\0');
    return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, &ansi[0], bytes, nullptr, &defaulted) == bytes &&
           !defaulted;
}
