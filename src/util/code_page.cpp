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

bool WideOfAnsi(const ANSI_TEXT& ansi, std::string& wide) {
    wide.clear();
    const int length = static_cast<int>(ansi.size());
    if (length == 0) return true;
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length, nullptr, 0);
    if (units <= 0) return false;
    wide.assign(static_cast<std::size_t>(units) * sizeof(WCHAR), '\0');
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length, reinterpret_cast<WCHAR*>(&wide[0]),
                               units) == units;
}

bool FromAnsiCodePage(const ANSI_TEXT& ansi, UTF8_TEXT& utf8) {
    // On UTF-8 the same bytes; elsewhere they stay as a failure leaves them.
    utf8.assign(ansi.data(), ansi.size());
    if (GetACP() == CP_UTF8 || ansi.empty()) return true;
    std::string room;
    if (!WideOfAnsi(ansi, room)) return false;
    const WCHAR* const wide = reinterpret_cast<const WCHAR*>(room.data());
    const int units = static_cast<int>(room.size() / sizeof(WCHAR));
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    utf8.assign(static_cast<std::size_t>(bytes), '\0');
    return WideCharToMultiByte(CP_UTF8, 0, wide, units, &utf8[0], bytes, nullptr, nullptr) == bytes;
}

bool ToAnsiCodePage(const UTF8_TEXT& utf8, ANSI_TEXT& ansi) {
    if (GetACP() == CP_UTF8 || utf8.empty()) {
        ansi.assign(utf8.data(), utf8.size());
        return true;
    }
    // No more UTF-16 units than UTF-8 bytes, and no more than two bytes a unit in
    // the code page: one call each, in room of that size (a byte string's,
    // aligned for UTF-16: no other container is linked in).
    const int length = static_cast<int>(utf8.size());
    std::string room(utf8.size() * sizeof(WCHAR), '\0');
    WCHAR* const wide = reinterpret_cast<WCHAR*>(&room[0]);
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide, length);
    if (units <= 0) return false;
    ansi.assign(static_cast<std::size_t>(units) * 2, '\0');
    BOOL defaulted = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, units, &ansi[0], units * 2, nullptr, &defaulted);
    ansi.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
    return bytes > 0 && !defaulted;
}

bool AnsiOfWide(const std::string& wide, ANSI_TEXT& ansi) {
    ansi.clear();
    const WCHAR* const units = reinterpret_cast<const WCHAR*>(wide.data());
    const int count = static_cast<int>(wide.size() / sizeof(WCHAR));
    if (count == 0) return true;
    // UTF-8 holds every character, and takes no question of a default one.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    LPBOOL const asked = utf8 ? nullptr : &defaulted;
    const int bytes = WideCharToMultiByte(CP_ACP, flags, units, count, nullptr, 0, nullptr, asked);
    if (bytes <= 0 || defaulted) return false;
    ansi.assign(static_cast<std::size_t>(bytes), '\0');
    const bool whole = WideCharToMultiByte(CP_ACP, flags, units, count, &ansi[0], bytes, nullptr, asked) == bytes;
    return whole && !defaulted;
}
