// The process locale: Russian, named "rus" by the Windows run-time library.
#pragma once

// Makes the locale built during static initialisation the global one.
void ApplyProcessLocale();
