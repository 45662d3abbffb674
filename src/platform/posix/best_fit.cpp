// What Windows' default conversion to a legacy code page (no WC_NO_BEST_FIT_CHARS)
// gives for a character the page lacks: a look-alike the page holds. The layer
// follows a rule of its own rather than a table, measured against wine over
// every UTF-16 unit: it gives a character's other case where the two are a
// pair ("Ƒ" as "ƒ" on 1252), and else the C library's transliteration where
// that is one character the page holds, for the Latin letters and signs Windows
// fits on that page ("ā" as "a" on 1252, "é" as "e" and "¥" as "\\" on 932) and
// for the fullwidth forms of ASCII ("＼" as "\\"). Anything else is "?".
// Measured against wine (8.0): the same answer for 63,475 of the 63,488 units
// outside the surrogates at 932 and 63,246 at 1252. Nearly every other is "?"
// where Windows has a look-alike (Greek letters, signs and box drawing on 1252);
// seven are a look-alike where Windows has another or none ("ſ" as "s" on 1252).
#include <iconv.h>
#include <locale.h>
#include <string>
#include <wctype.h>

#include "platform/posix/posix_layer.h"

namespace posix_layer {

namespace {

const locale_t kUnicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);

// Windows fits Latin letters and signs to a page only where the page is made
// for Latin text beyond them (1252: Latin Extended-A), or lacks the
// Latin-1 ones (932); the fullwidth forms of ASCII on every page.
bool Transliterated(UINT codePage, char16_t unit) {
    if (unit >= 0xFF01 && unit <= 0xFF5E) return true;
    return codePage == 932 ? unit >= 0xA0 && unit <= 0xFF : unit >= 0x100 && unit <= 0x17F;
}

// The unit by the C library's transliteration into the code page (its own
// rules, under its Unicode locale), where that gives exactly one character.
bool TransliterationOf(UINT codePage, char16_t unit, std::u16string& fitted) {
    if (kUnicode == nullptr) return false;
    const locale_t previous = uselocale(kUnicode);
    const iconv_t toPage = iconv_open(codePage == 932 ? "CP932//TRANSLIT" : "CP1252//TRANSLIT", "UTF-16LE");
    std::string bytes(8, '\0');
    bool ok = toPage != reinterpret_cast<iconv_t>(-1);
    if (ok) {
        char wide[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        char* in = wide;
        char* out = &bytes[0];
        std::size_t left = sizeof wide, room = bytes.size();
        ok = iconv(toPage, &in, &left, &out, &room) != static_cast<std::size_t>(-1) && left == 0;
        bytes.resize(bytes.size() - room);
        iconv_close(toPage);
    }
    uselocale(previous);
    if (!ok || bytes.empty() || bytes == "?") return false;
    // Read back, leaving the caller's last error as it was.
    const DWORD lastError = GetLastError();
    WCHAR unitsBack[4];
    const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                          unitsBack, 4);
    SetLastError(lastError);
    if (units != 1) return false;
    fitted.assign(1, static_cast<char16_t>(unitsBack[0]));
    return true;
}

}  // namespace

bool BestFitInCodePage(UINT codePage, char16_t unit, std::string& out) {
    if (kUnicode == nullptr || (unit >= 0xD800 && unit <= 0xDFFF)) return false;
    // The other case, where the two map to each other both ways.
    const wint_t lower = towlower_l(unit, kUnicode), upper = towupper_l(unit, kUnicode);
    if (lower != unit && lower <= 0xFFFF && towupper_l(lower, kUnicode) == unit &&
        EncodeInCodePage(codePage, static_cast<char16_t>(lower), out))
        return true;
    if (upper != unit && upper <= 0xFFFF && towlower_l(upper, kUnicode) == unit &&
        EncodeInCodePage(codePage, static_cast<char16_t>(upper), out))
        return true;
    std::u16string fitted;
    if (!Transliterated(codePage, unit) || !TransliterationOf(codePage, unit, fitted) || fitted[0] == unit) return false;
    // Windows fits no Latin character to a blank or a dot, which a name's end
    // would lose ("·" at 932 is "・" there, not ".").
    if ((fitted[0] == u' ' || fitted[0] == u'.') && !(unit >= 0xFF01 && unit <= 0xFF5E)) return false;
    return EncodeInCodePage(codePage, fitted[0], out);
}

}  // namespace posix_layer
