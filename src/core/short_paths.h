// Paths the ANSI calls reach although the ANSI code page lacks a character of
// them (a profile such as C:\Users\Jiří on a Western system, where Windows
// before 1903 or the legacy copy ignores the manifest's UTF-8): by their short
// names, which are ASCII where the volume keeps 8.3 names. Where there are none
// the folder cannot be used on this system (kUnusableFolderName).
#pragma once

#include <string>

#include "core/locations.h"
#include "util/text.h"

// What the launcher shows, with EXIT_UNUSABLE_FOLDER_NAME, where a folder it
// needs has no name the code page holds.
inline constexpr const char* kUnusableFolderName =
    "The name of this application's folder cannot be used on this system.";

// wide (UTF-16 units, as bytes) as the ANSI calls reach it, into ansi: the path
// itself where the code page holds it, else its short form (GetShortPathNameW)
// where that is held. False when neither: nothing stands there, or the volume
// keeps no short name for a component the code page lacks.
bool ReachablePathOf(const std::string& wide, ANSI_TEXT& ansi);

// The executable's path by the short names of its folders (GetModuleFileNameW's,
// reached so), for a module path the code page could not hold (NamesTheExecutable
// false); false when there is no such form.
bool ShortModulePath(ANSI_TEXT& modulePath);

// AppData read in UTF-16 (into wide) and reached so, into appData; both empty
// when it is unset. False when it is set and cannot be reached.
bool ReadAppData(ANSI_TEXT& appData, std::string& wide);

// The per-user folder of an id the code page cannot hold (a storage verdict of
// ID_OUTSIDE_THE_CODE_PAGE, an id in UTF-8), reached by its short name where the
// application made it through the wide calls: storage is then usable. False, the
// verdict ID_FOLDER_NAME_UNUSABLE, when that folder stands and cannot be
// reached; one not made yet leaves storage as it was (nothing is staged there).
bool ReachIdFolder(USER_STORAGE& storage, const std::string& appDataWide, const UTF8_TEXT& applicationId);
