// The code page the ANSI calls convert with, and the conversions and
// comparisons of names that Windows makes in UTF-16.
#include <cstdlib>
#include <cwctype>
#include <iconv.h>
#include <locale.h>
#include <string>
#include <wctype.h>

#include "platform/posix/posix_layer.h"

using namespace posix_layer;

namespace {

// Read while the program's static data is made, as the drive root is: a test
// sets it for the programs it starts.
const UINT kAnsiCodePage = [] {
    const char* value = std::getenv("POSIX_LAYER_ANSI_CODE_PAGE");
    const long page = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
    return page == 1252 || page == 932 ? static_cast<UINT>(page) : UINT{CP_UTF8};
}();

// Windows-1252's bytes 0x80 to 0x9F; the others are Latin-1's. 0 is unassigned.
const char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

UINT Resolved(UINT codePage) { return codePage == CP_ACP ? kAnsiCodePage : codePage; }

// Code page 932's lead bytes, as Windows lists them: 0x81 to 0x9F and 0xE0 to 0xFC.
bool Is932LeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// One character of code page 932 through the C library's tables, in either
// direction; false when the other side has no such character.
bool Convert932(bool toUtf16, const char* in, std::size_t inLength, char* out, std::size_t& outLength) {
    thread_local iconv_t toWide = iconv_open("UTF-16LE", "CP932"), fromWide = iconv_open("CP932", "UTF-16LE");
    const iconv_t cd = toUtf16 ? toWide : fromWide;
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* source = const_cast<char*>(in);
    char* target = out;
    std::size_t left = inLength, room = outLength;
    if (iconv(cd, &source, &left, &target, &room) == static_cast<std::size_t>(-1) || left != 0) return false;
    outLength -= room;
    return true;
}

// Code page 932's single bytes that the C library's CP932 lacks and Windows
// maps one to one: 0x80 to U+0080, 0xA0 and 0xFD to 0xFF to private-use units.
char16_t Single932(unsigned char byte) {
    switch (byte) {
    case 0x80: return 0x0080;
    case 0xA0: return 0xF8F0;
    case 0xFD: return 0xF8F1;
    case 0xFE: return 0xF8F2;
    case 0xFF: return 0xF8F3;
    }
    return 0;
}

// The character at text[i] of code page 932 in UTF-16, moving i past it; false
// for bytes that are none (a lead byte at the end, a pair the page lacks).
bool Decode932(const unsigned char* text, std::size_t length, std::size_t& i, std::u16string& out) {
    if (text[i] < 0x80) {
        out += static_cast<char16_t>(text[i++]);
        return true;
    }
    if (const char16_t single = Single932(text[i])) {
        out += single;
        ++i;
        return true;
    }
    const std::size_t bytes = Is932LeadByte(text[i]) && i + 1 < length ? 2 : 1;
    char wide[8];
    std::size_t wideLength = sizeof wide;
    const bool known = Convert932(true, reinterpret_cast<const char*>(text + i), bytes, wide, wideLength) && wideLength == 2;
    i += bytes;
    if (known) out += static_cast<char16_t>(static_cast<unsigned char>(wide[0]) | static_cast<unsigned char>(wide[1]) << 8);
    return known;
}

}  // namespace

// One unit in the single- or double-byte code page, exactly: false when the page
// lacks it, or when its bytes there read back as another character, as the C
// library's CP932 gives nine characters (U+00A5 as "\\", U+203E as "~", ...).
bool posix_layer::EncodeInCodePage(UINT codePage, char16_t unit, std::string& out) {
    if (unit < 0x80) {
        out += static_cast<char>(unit);
        return true;
    }
    if (codePage == 1252) {
        if (unit >= 0xA0 && unit <= 0xFF) {
            out += static_cast<char>(unit);
            return true;
        }
        for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
            const char16_t held = kWindows1252High[byte - 0x80];
            if (held == unit || (held == 0 && unit == byte)) {
                out += static_cast<char>(byte);
                return true;
            }
        }
        return false;
    }
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte)
        if (Single932(static_cast<unsigned char>(byte)) == unit) {
            out += static_cast<char>(byte);
            return true;
        }
    const char wide[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char bytes[8];
    std::size_t length = sizeof bytes;
    if (!Convert932(false, wide, 2, bytes, length) || length == 0) return false;
    std::u16string back;
    std::size_t i = 0;
    const bool readsBack = Decode932(reinterpret_cast<const unsigned char*>(bytes), length, i, back) && i == length &&
                           back == std::u16string(1, unit);
    if (!readsBack) return false;
    out.append(bytes, length);
    return true;
}

namespace {

void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}


// Decodes one UTF-8 sequence at text[i]; false for bytes that are none (an
// overlong form, a surrogate, past U+10FFFF, cut short).
bool DecodeUtf8(const unsigned char* text, std::size_t length, std::size_t& i, char32_t& point) {
    const unsigned char lead = text[i];
    std::size_t more = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        point = lead;
        ++i;
        return true;
    }
    if ((lead & 0xE0) == 0xC0) more = 1, point = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0) more = 2, point = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0) more = 3, point = lead & 0x07, least = 0x10000;
    else {
        ++i;
        return false;
    }
    std::size_t j = i + 1;
    for (std::size_t k = 0; k < more; ++k, ++j) {
        if (j >= length || (text[j] & 0xC0) != 0x80) {
            i = j;
            return false;
        }
        point = (point << 6) | (text[j] & 0x3F);
    }
    i = j;
    return point >= least && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
}

void AppendUtf16(std::u16string& out, char32_t point) {
    if (point < 0x10000) {
        out += static_cast<char16_t>(point);
    } else {
        point -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (point >> 10));
        out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    }
}

// Windows upper-cases a unit by a one-to-one table: the C library's towupper
// where its result lower-cases back to the unit, else the unit itself. So "µ",
// "ı", "ſ", "ς" and 23 more stay as they are (measured against wine on every
// unit outside the surrogates), where towupper alone gives "Μ", "I", "S", "Σ".
char16_t Upper(char16_t unit) {
    // The C library's full Unicode tables, whatever the process's own locale.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
    if (unicode == nullptr || (unit >= 0xD800 && unit <= 0xDFFF)) return unit;
    const wint_t upper = towupper_l(static_cast<wint_t>(unit), unicode);
    return upper <= 0xFFFF && towlower_l(upper, unicode) == unit ? static_cast<char16_t>(upper) : unit;
}

bool HoldsBytesAbove7F(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x7F) return true;
    return false;
}

}  // namespace

UINT GetACP() { return kAnsiCodePage; }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength) {
    if (text == nullptr || wideLength < 0 || (wideLength > 0 && wide == nullptr)) return Fail(ERROR_INVALID_PARAMETER);
    codePage = Resolved(codePage);
    if (codePage != CP_UTF8 && codePage != 1252 && codePage != 932) return Fail(ERROR_INVALID_PARAMETER);
    const std::size_t size = length < 0 ? std::char_traits<char>::length(text) + 1 : static_cast<std::size_t>(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::u16string out;
    for (std::size_t i = 0; i < size;) {
        if (codePage == 1252) {
            const unsigned char byte = bytes[i++];
            const char16_t unit = byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
            // Windows maps the five unassigned bytes to the C1 controls of their value.
            out += unit != 0 || byte == 0 ? unit : static_cast<char16_t>(byte);
            continue;
        }
        if (codePage == 932) {
            if (!Decode932(bytes, size, i, out)) {
                if (flags & MB_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
                out += u'\xFFFD';
            }
            continue;
        }
        char32_t point = 0;
        if (DecodeUtf8(bytes, size, i, point)) {
            AppendUtf16(out, point);
        } else {
            if (flags & MB_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
            out += u'\xFFFD';
        }
    }
    if (wideLength == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(wideLength)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    out.copy(reinterpret_cast<char16_t*>(wide), out.size());
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideLength, LPSTR text, int length, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar) {
    codePage = Resolved(codePage);
    if (wide == nullptr || length < 0 || (length > 0 && text == nullptr)) return Fail(ERROR_INVALID_PARAMETER);
    if (codePage != CP_UTF8 && codePage != 1252 && codePage != 932) return Fail(ERROR_INVALID_PARAMETER);
    if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr)) return Fail(ERROR_INVALID_PARAMETER);
    const std::size_t size = wideLength < 0 ? std::char_traits<char16_t>::length(wide) + 1 : static_cast<std::size_t>(wideLength);
    const std::string substitute = defaultChar != nullptr ? std::string(defaultChar) : std::string("?");
    std::string out;
    bool defaulted = false;
    for (std::size_t i = 0; i < size;) {
        char32_t point = wide[i++];
        // The other code pages take unit by unit, as Windows does: a pair is two characters they lack.
        if (codePage == CP_UTF8 && point >= 0xD800 && point <= 0xDBFF && i < size && wide[i] >= 0xDC00 && wide[i] <= 0xDFFF)
            point = 0x10000 + ((point - 0xD800) << 10) + (wide[i++] - 0xDC00);
        const bool lone = point >= 0xD800 && point <= 0xDFFF;
        if (codePage == CP_UTF8) {
            AppendUtf8(out, lone ? char32_t{0xFFFD} : point);
        } else {
            const auto unit = static_cast<char16_t>(point);
            const bool bestFit = !(flags & WC_NO_BEST_FIT_CHARS);
            if (lone || !(EncodeInCodePage(codePage, unit, out) || (bestFit && BestFitInCodePage(codePage, unit, out)))) {
                out += substitute;
                defaulted = true;
            }
        }
    }
    if (usedDefaultChar != nullptr) *usedDefaultChar = defaulted ? TRUE : FALSE;
    if (length == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(length)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    out.copy(text, out.size());
    return static_cast<int>(out.size());
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte) { return Resolved(codePage) == 932 && Is932LeadByte(byte) ? TRUE : FALSE; }

namespace posix_layer {

std::string SystemNameOf(const std::string& text) {
    if (kAnsiCodePage == CP_UTF8 || !HoldsBytesAbove7F(text)) return text;
    const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0) return std::string();
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<LPWSTR>(&wide[0]), units);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWCH>(wide.data()), units, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWCH>(wide.data()), units, &utf8[0], bytes, nullptr, nullptr);
    return utf8;
}

namespace {

// The UTF-8 name in the ANSI code page, by WideCharToMultiByte with flags;
// *defaulted tells whether a character became "?".
std::string InAnsiCodePage(const std::string& name, DWORD flags, BOOL* defaulted) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (units <= 0) return std::string();
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), reinterpret_cast<LPWSTR>(&wide[0]), units);
    const auto* from = reinterpret_cast<LPCWCH>(wide.data());
    const int bytes = WideCharToMultiByte(CP_ACP, flags, from, units, nullptr, 0, nullptr, defaulted);
    std::string ansi(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, flags, from, units, &ansi[0], bytes, nullptr, defaulted);
    return ansi;
}

}  // namespace

std::string AnsiNameOf(const std::string& name, bool* held) {
    if (held != nullptr) *held = true;
    if (kAnsiCodePage == CP_UTF8 || !HoldsBytesAbove7F(name)) return name;
    BOOL defaulted = FALSE;
    std::string ansi = InAnsiCodePage(name, WC_NO_BEST_FIT_CHARS, &defaulted);
    if (held != nullptr) *held = defaulted == FALSE;
    return ansi;
}

std::string ListedNameOf(const std::string& name) {
    if (kAnsiCodePage == CP_UTF8 || !HoldsBytesAbove7F(name)) return name;
    BOOL defaulted = FALSE;
    return InAnsiCodePage(name, 0, &defaulted);
}

}  // namespace posix_layer

int CompareStringOrdinal(LPCWCH first, int firstLength, LPCWCH second, int secondLength, BOOL ignoreCase) {
    if (first == nullptr || second == nullptr) {
        Fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t a = firstLength < 0 ? std::char_traits<char16_t>::length(first) : static_cast<std::size_t>(firstLength);
    const std::size_t b = secondLength < 0 ? std::char_traits<char16_t>::length(second) : static_cast<std::size_t>(secondLength);
    for (std::size_t i = 0; i < a && i < b; ++i) {
        const char16_t x = ignoreCase ? Upper(first[i]) : first[i];
        const char16_t y = ignoreCase ? Upper(second[i]) : second[i];
        if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    return a == b ? CSTR_EQUAL : (a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN);
}

char16_t posix_layer::UpperCaseUnit(char16_t unit) { return Upper(unit); }
