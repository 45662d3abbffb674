// The code page the ANSI calls convert with, and the conversions and
// comparisons of names that Windows makes in UTF-16.
#include <cstdlib>
#include <cwctype>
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
    return page == 1252 ? UINT{1252} : UINT{CP_UTF8};
}();

// Windows-1252's bytes 0x80 to 0x9F; the others are Latin-1's. 0 is unassigned.
const char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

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

char16_t Upper(char16_t unit) {
    // The C library's full Unicode tables, whatever the process's own locale.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
    if (unicode == nullptr || (unit >= 0xD800 && unit <= 0xDFFF)) return unit;
    const wint_t upper = towupper_l(static_cast<wint_t>(unit), unicode);
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

}  // namespace

UINT GetACP() { return kAnsiCodePage; }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength) {
    if (text == nullptr || wideLength < 0 || (wideLength > 0 && wide == nullptr)) return Fail(ERROR_INVALID_PARAMETER);
    if (codePage == CP_ACP) codePage = kAnsiCodePage;
    if (codePage != CP_UTF8 && codePage != 1252) return Fail(ERROR_INVALID_PARAMETER);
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
