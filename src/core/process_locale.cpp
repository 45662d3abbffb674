#include "core/process_locale.h"

#include <clocale>

// The C run-time's locale, not a C++ std::locale: mingw's C++ library knows only
// "C", and linking its locale machinery would more than double the executable.
void ApplyProcessLocale() {
    static const char* const kNames[] = {"rus", "ru_RU.UTF-8", "ru_RU.utf8", "ru_RU.CP1251", "ru_RU"};
    for (const char* name : kNames) {
        if (std::setlocale(LC_ALL, name) != nullptr) return;
    }
}
