// The process locale: Russian, named "rus" by the Windows run-time library.
#pragma once

// Makes the run-time's Russian locale the process's global one, for all
// categories; where the platform has none, the platform's Russian locale under
// its own name, or else the default stays.
void ApplyProcessLocale();
