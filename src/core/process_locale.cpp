#include "core/process_locale.h"

#include <clocale>
#include <locale>

namespace {

// Tries the run-time's name first, then the names POSIX systems use; falls back to
// the classic locale. Never throws: it runs before WinMain.
std::locale BuildProcessLocale() noexcept {
    for (const char* name : {"rus", "ru_RU.UTF-8", "ru_RU.utf8", "ru_RU.CP1251", "ru_RU"}) {
        try {
            return std::locale(name);
        } catch (...) {
        }
    }
    return std::locale::classic();
}

const std::locale g_processLocale = BuildProcessLocale();

}  // namespace

void ApplyProcessLocale() {
    std::locale::global(g_processLocale);
    // mingw's C++ library knows only "C", but its C run-time accepts "rus".
    if (g_processLocale == std::locale::classic()) std::setlocale(LC_ALL, "rus");
}
