// The module path, in a file of its own so that a test build of the launcher can
// link a stand-in for GetModuleFileNameA in its place.
#include <cstring>

#include "platform/posix/posix_layer.h"

using namespace posix_layer;

namespace {

// A copy that fits, cut and zero-terminated otherwise; the Windows result rules.
DWORD CopyOut(const std::string& value, LPSTR buffer, DWORD size) {
    if (size == 0) return 0;
    const std::size_t copied = value.size() < size ? value.size() : size - 1;
    std::memcpy(buffer, value.data(), copied);
    buffer[copied] = '\0';
    return value.size() < size ? static_cast<DWORD>(value.size()) : size;
}

// What Windows' best-fit table makes of U+0100 to U+017F on code page 1252: a
// Latin letter with a mark is the letter; "?" for the rest (and for the few the
// page holds, which never come here).
const char kLatinExtendedBestFit[] = "AaAaAaCcCcCcCcDd?dEeEeEeEeEeGgGgGgGgHhHhIiIiIiIi"
                                     "Ii??JjKk?LlLlLlLlLlNnNnNn???OoOoOo??RrRrRrSsSsSs"
                                     "??TtTtTtUuUuUuUuUuUuWwYy?ZzZz???";

// The path (UTF-8) as a legacy code page gives it: each character the page holds
// by its bytes there, each it lacks by its best fit.
std::string AsTheCodePageGivesIt(const std::string& path) {
    std::string given;
    for (std::size_t i = 0; i < path.size();) {
        const unsigned char lead = static_cast<unsigned char>(path[i]);
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string character = path.substr(i, length);
        i += length;
        bool held = false;
        const std::string ansi = AnsiNameOf(character, &held);
        WCHAR wide[2] = {};
        const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, character.data(),
                                              static_cast<int>(character.size()), wide, 2);
        if (held && !ansi.empty()) given += ansi;
        else if (units == 1 && wide[0] >= 0x100 && wide[0] <= 0x17F) given += kLatinExtendedBestFit[wide[0] - 0x100];
        else given += '?';
    }
    return given;
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
    // A path without a Windows form (one holding "\", one outside the drive) is
    // not reported.
    const std::string launcher = ExecutablePath();
    if (launcher.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    return CopyOut(GetACP() == CP_UTF8 ? launcher : AsTheCodePageGivesIt(launcher), buffer, size);
}
