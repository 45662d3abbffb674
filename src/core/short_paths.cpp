#include "core/short_paths.h"

#include "platform/platform.h"
#include "util/code_page.h"

namespace {

// Windows paths end at 32,767 characters; past that the failure is not the room.
const DWORD kPathLimit = 32768;

WCHAR* Units(std::string& wide) { return reinterpret_cast<WCHAR*>(&wide[0]); }

// Reads a UTF-16 text through read(room, size), which gives its length, or the
// room it needs (or, as GetModuleFileNameW, the whole room when cut); false when
// it gives 0 or the text passes the path limit.
template <typename READ>
bool ReadWide(std::string& wide, READ read) {
    DWORD room = MAX_PATH;
    for (;;) {
        wide.assign(static_cast<std::size_t>(room) * sizeof(WCHAR), '\0');
        const DWORD length = read(Units(wide), room);
        if (length == 0) return false;
        if (length < room) {
            wide.resize(static_cast<std::size_t>(length) * sizeof(WCHAR));
            return true;
        }
        if (room >= kPathLimit) return false;
        room = length > room ? length : room * 2;
    }
}

bool WideOfUtf8(const UTF8_TEXT& utf8, std::string& wide) {
    const int length = static_cast<int>(utf8.size());
    const int units = length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (units <= 0) return false;
    wide.assign(static_cast<std::size_t>(units) * sizeof(WCHAR), '\0');
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, Units(wide), units) == units;
}

// GetShortPathNameW's answer: false, with its error, where it failed.
bool ShortFormOf(const std::string& wide, std::string& shortForm) {
    std::string path = wide;
    path.append(sizeof(WCHAR), '\0');
    const WCHAR* const given = reinterpret_cast<const WCHAR*>(path.data());
    return ReadWide(shortForm, [given](WCHAR* room, DWORD size) { return GetShortPathNameW(given, room, size); });
}

}  // namespace

bool ReachablePathOf(const std::string& wide, ANSI_TEXT& ansi) {
    if (AnsiOfWide(wide, ansi)) return true;
    std::string shortForm;
    return ShortFormOf(wide, shortForm) && AnsiOfWide(shortForm, ansi);
}

bool ShortModulePath(ANSI_TEXT& modulePath) {
    std::string wide;
    if (!ReadWide(wide, [](WCHAR* room, DWORD size) { return GetModuleFileNameW(nullptr, room, size); })) return false;
    ANSI_TEXT reached;
    if (!ReachablePathOf(wide, reached)) return false;
    modulePath = reached;
    return true;
}

bool ReadAppData(ANSI_TEXT& appData, std::string& wide) {
    appData.clear();
    static const WCHAR kName[] = {'A', 'p', 'p', 'D', 'a', 't', 'a', 0};
    if (!ReadWide(wide, [](WCHAR* room, DWORD size) { return GetEnvironmentVariableW(kName, room, size); })) {
        wide.clear();
        return true;  // unset (or empty): no per-user storage, as ever
    }
    return ReachablePathOf(wide, appData);
}

bool ReachIdFolder(USER_STORAGE& storage, const std::string& appDataWide, const UTF8_TEXT& applicationId) {
    std::string folder;
    if (storage.verdict != STORAGE_VERDICT::ID_OUTSIDE_THE_CODE_PAGE || appDataWide.empty() ||
        !WideOfUtf8("\\" + applicationId, folder))
        return true;
    folder.insert(0, appDataWide);
    std::string shortForm;
    if (!ShortFormOf(folder, shortForm)) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    ANSI_TEXT reached;
    if (!AnsiOfWide(shortForm, reached)) {
        storage.verdict = STORAGE_VERDICT::ID_FOLDER_NAME_UNUSABLE;
        return false;
    }
    storage.applicationDataFolder = reached;
    storage.verdict = STORAGE_VERDICT::USABLE;
    return true;
}
