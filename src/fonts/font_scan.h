// Which files of the fonts folder the launcher hands to the system: the scan
// that FONT_LIST::Load registers from and the tools report.
#pragma once

#include "names/windows_names.h"
#include "platform/platform.h"
#include "util/code_page.h"
#include "util/listing.h"
#include "util/text.h"

// Calls found(path) for every "*.ttf" file of folder (no trailing backslash), in
// the order the system lists them; folders that match are passed over, and so
// are names no Windows file can have (a legacy code page's reading of another
// name, "..\\x.ttf" say, which would register a file elsewhere). False when the
// folder could not be listed (or nothing matched).
template <typename FOUND>
bool ScanFontFolder(const ANSI_TEXT& folder, FOUND&& found) {
    const ANSI_TEXT pattern = folder + "\\*.ttf";
    WIN32_FIND_DATAA entry;
    HANDLE handle = FindFirstFileA(pattern.c_str(), &entry);
    if (handle == INVALID_HANDLE_VALUE) return false;
    LISTING listing{handle};
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (IsImpossibleListedName(entry.cFileName, AnsiLeadBytes())) continue;
        found(folder + "\\" + entry.cFileName);
    } while (FindNextFileA(handle, &entry));
    return true;
}
