#include "util/code_page.h"

#include "platform/platform.h"

namespace {
// Asked on first use; the launcher and the tool ask from one thread.
LEAD_BYTES gLeadBytes;
bool gLeadBytesKnown = false;
}  // namespace

const LEAD_BYTES& AnsiLeadBytes() {
    if (!gLeadBytesKnown) {
        const UINT page = GetACP();
        if (page != CP_UTF8)
            gLeadBytes = LEAD_BYTES::Where([page](unsigned char byte) { return IsDBCSLeadByteEx(page, byte) != 0; });
        gLeadBytesKnown = true;
    }
    return gLeadBytes;
}

bool FromAnsiCodePage(const ANSI_TEXT& ansi, ANSI_TEXT& utf8) {
    utf8 = ansi;
    if (GetACP() == CP_UTF8) return true;
    const int length = static_cast<int>(ansi.size());
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length, nullptr, 0);
    if (units <= 0) return ansi.empty();
    std::string room(static_cast<std::size_t>(units) * sizeof(WCHAR), '\0');
    WCHAR* const wide = reinterpret_cast<WCHAR*>(&room[0]);
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length, wide, units) != units) return false;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    utf8.assign(static_cast<std::size_t>(bytes), '\0');
    return WideCharToMultiByte(CP_UTF8, 0, wide, units, &utf8[0], bytes, nullptr, nullptr) == bytes;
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
    // The UTF-16 in a byte string's room (aligned for it): no other container is linked in.
    std::string room(static_cast<std::size_t>(units) * sizeof(WCHAR), '\0');
    WCHAR* const wide = reinterpret_cast<WCHAR*>(&room[0]);
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide, units) != units) return false;
    BOOL defaulted = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, units, nullptr, 0, nullptr, &defaulted);
    if (bytes <= 0 || defaulted) return false;
    ansi.assign(static_cast<std::size_t>(bytes), '\0');
    return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, units, &ansi[0], bytes, nullptr, &defaulted) == bytes &&
           !defaulted;
}
