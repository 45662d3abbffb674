#include "platform/posix/posix_layer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <string_view>
#include <vector>
#include <sys/stat.h>

#include "names/windows_names.h"
#include "platform/posix/folder_index.h"

namespace posix_layer {

namespace {

// The folder that "\" names: the system's root, or the folder that
// POSIX_LAYER_DRIVE_ROOT names, so that a test can watch what the launcher does
// at a drive's root without writing to the real one. Read while the program's
// static data is made, as the trace file is: a test that sets it for the
// programs it starts keeps its own root.
const std::string kDriveRoot = [] {
    const char* value = std::getenv("POSIX_LAYER_DRIVE_ROOT");
    std::string root(value != nullptr ? value : "");
    if (root.empty() || root[0] != '/') return std::string();
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}();

bool Stands(const std::string& path, struct stat& status) { return lstat(path.c_str(), &status) == 0; }

// The name in UTF-16, as Windows compares it; empty for bytes that are not UTF-8.
std::u16string Utf16(const std::string& name) {
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (units <= 0) return std::u16string();
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                        reinterpret_cast<LPWSTR>(&wide[0]), units);
    return wide;
}

// Whatever locale the process has set: a Turkish one would make "i" another letter.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The entry of folder whose name differs from name only in case, as NTFS and
// wine find one; empty when there is none. Where several do (a POSIX folder may
// hold "a.txt" and "A.txt"), the first in byte order, as listings are sorted.
// The folder read as it stands.
std::string ScannedNameIgnoringCase(const std::string& folder, const std::string& name) {
    const std::u16string wanted = Utf16(name);
    if (wanted.empty()) return std::string();
    const bool asciiName = !HoldsNonAsciiBytes(name);
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return std::string();
    std::string found;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view candidate(entry->d_name);
        if (candidate == "." || candidate == ".." || candidate.find('\\') != std::string_view::npos) continue;
        if (!found.empty() && candidate >= found) continue;
        // Equal in UTF-16 takes as many units, each of one to three bytes; two
        // ASCII names compare without conversion, so a large folder costs little.
        if (candidate.size() < wanted.size() || candidate.size() > 3 * wanted.size()) continue;
        if (asciiName && !HoldsNonAsciiBytes(candidate)) {
            if (candidate.size() == name.size() &&
                std::equal(candidate.begin(), candidate.end(), name.begin(),
                           [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); }))
                found = candidate;
            continue;
        }
        const std::u16string wide = Utf16(std::string(candidate));
        if (!wide.empty() &&
            CompareStringOrdinal(reinterpret_cast<LPCWCH>(wanted.data()), static_cast<int>(wanted.size()),
                                 reinterpret_cast<LPCWCH>(wide.data()), static_cast<int>(wide.size()), TRUE) == CSTR_EQUAL)
            found = candidate;
    }
    closedir(listing);
    return found;
}

// The same answer, from the folder's index where one serves (status: the
// folder's lstat, if known).
std::string NameIgnoringCase(const std::string& folder, const struct stat* status, const std::string& name,
                             std::uint64_t& stamp) {
    std::string found;
    switch (IndexedNameIgnoringCase(folder, status, name, found, stamp)) {
    case INDEX_ANSWER::FOUND: return found;
    case INDEX_ANSWER::NONE: return std::string();
    case INDEX_ANSWER::UNKNOWN: break;
    }
    return ScannedNameIgnoringCase(folder, name);
}

// A path that does not stand as given, resolved as Windows resolves names: each
// component that stands is taken as it is, else one that differs only in case;
// from the first that is missing on, the path stays as given (a file or folder
// to be made keeps its name). Nothing above floor (the drive root) is looked at.
// keptAsGiven: the last name was missing, and the path is the one given; stamp:
// then the folder index's answer, if one answered.
std::string ResolvedAgainstTheDisk(const std::string& path, std::size_t floor, bool& keptAsGiven, std::uint64_t& stamp) {
    keptAsGiven = false;
    struct PART {
        std::size_t start, end;
    };
    std::vector<PART> parts;
    for (std::size_t i = floor; i < path.size();) {
        if (path[i] == '/') {
            ++i;
            continue;
        }
        const std::size_t end = std::min(path.find('/', i), path.size());
        parts.push_back({i, end});
        i = end;
    }
    if (parts.empty()) return path;
    // Mostly the folder above stands, and only the last name is searched for.
    std::size_t standing = parts.size() - 1;
    struct stat status;  // of resolved, while known is set
    bool known = false;
    while (standing > 0 && !(known = Stands(path.substr(0, parts[standing - 1].end), status))) --standing;
    std::string resolved = path.substr(0, standing == 0 ? parts[0].start : parts[standing - 1].end);
    const auto join = [](const std::string& folder, std::string_view name) {
        return folder.empty() || folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
    };
    for (std::size_t k = standing; k < parts.size(); ++k) {
        const std::string name = path.substr(parts[k].start, parts[k].end - parts[k].start);
        std::string exact = join(resolved, name);
        if (k > standing && Stands(exact, status)) {
            resolved = std::move(exact);
            known = true;
            continue;
        }
        const std::string match = name == "." || name == ".."
                                      ? std::string()
                                      : NameIgnoringCase(resolved.empty() ? "." : resolved, known ? &status : nullptr, name,
                                                         stamp);
        if (match.empty()) {
            keptAsGiven = k + 1 == parts.size() && k == standing && known;
            return join(resolved, std::string_view(path).substr(parts[k].start));
        }
        resolved = join(resolved, match);
        known = false;
    }
    if (path.back() == '/') resolved += '/';
    return resolved;
}

}  // namespace

std::string ToSystemPath(const char* path) {
    PATH_STATE state;
    return ToSystemPath(path, state);
}

int LstatOf(const std::string& system, const PATH_STATE& state, struct stat& status) {
    if (!state.known) return lstat(system.c_str(), &status);
    if (state.error != 0) {
        errno = state.error;
        return -1;
    }
    status = state.status;
    return 0;
}

int StatOf(const std::string& system, const PATH_STATE& state, struct stat& status) {
    if (state.known && (state.error != 0 || !S_ISLNK(state.status.st_mode))) return LstatOf(system, state, status);
    return stat(system.c_str(), &status);
}

std::string ToSystemPath(const char* path, PATH_STATE& state) { return SystemPathOfUtf8(SystemNameOf(path), state); }

std::string SystemPathOfUtf8(std::string launcher, PATH_STATE& state) {
    state.known = false;
    // The verbatim form, "\\?\" and the path from the root, is taken as it
    // stands: Windows trims nothing in it. Case is still no matter there.
    const bool verbatim = launcher.compare(0, 4, "\\\\?\\") == 0;
    if (verbatim) launcher.replace(0, 4, "\\");
    // One file system, rooted at "\": a path on a drive names a drive that does
    // not exist. The empty path names nothing at all.
    if (launcher.size() >= 2 && launcher[1] == ':' && std::isalpha(static_cast<unsigned char>(launcher[0])))
        return std::string();
    // Otherwise Windows reads "/" as "\" and trims names before any file system sees them.
    if (!verbatim) {
        std::replace(launcher.begin(), launcher.end(), '/', '\\');
        launcher = WindowsNormalisedPath(launcher);
    }
    std::string system = std::move(launcher);
    std::replace(system.begin(), system.end(), '\\', '/');
    std::size_t floor = 0;
    if (!system.empty() && system[0] == '/') {
        system.insert(0, kDriveRoot);
        floor = kDriveRoot.size();
    }
    // The usual call names what stands exactly and pays one lstat. Only a
    // missing name can stand under another case; a path too long, a file on
    // the way or a folder not to be read fails as it is.
    if (system.empty()) return system;
    state.known = true;
    state.error = lstat(system.c_str(), &state.status) == 0 ? 0 : errno;
    if (state.error != ENOENT) return system;
    bool keptAsGiven = false;
    std::uint64_t stamp = 0;
    std::string resolved = ResolvedAgainstTheDisk(system, floor, keptAsGiven, stamp);
    // Missing, and no name differs only in case: what that lstat said still holds.
    state.known = keptAsGiven && resolved == system;
    state.answered = state.known ? stamp : 0;
    return resolved;
}

std::string LauncherFormOf(const std::string& path) {
    // A "\" inside a POSIX name would read as a separator in the Windows form,
    // naming another folder.
    if (path.find('\\') != std::string::npos) return std::string();
    std::string launcher(path);
    if (!kDriveRoot.empty() && !launcher.empty() && launcher[0] == '/') {
        const bool below = launcher.compare(0, kDriveRoot.size(), kDriveRoot) == 0 &&
                           (launcher.size() == kDriveRoot.size() || launcher[kDriveRoot.size()] == '/');
        if (!below) return std::string();  // outside the drive
        launcher.erase(0, kDriveRoot.size());
        if (launcher.empty()) launcher = "/";
    }
    std::replace(launcher.begin(), launcher.end(), '/', '\\');
    return launcher;
}

std::string FromSystemPath(const std::string& path) {
    const std::string launcher = LauncherFormOf(path);
    if (launcher.empty()) return launcher;
    // A name the ANSI code page lacks has no launcher form either.
    bool held = true;
    const std::string ansi = AnsiNameOf(launcher, &held);
    return held ? ansi : std::string();
}

}  // namespace posix_layer

// Something that is neither a file nor a folder (a FIFO above all, whose opening
// would block) is a device to Windows, not a file that fopen may read: its path
// becomes one that names nothing.
std::string RuntimePath(const char* path) {
    posix_layer::PATH_STATE state;
    std::string system = posix_layer::ToSystemPath(path, state);
    struct stat status;
    if (posix_layer::StatOf(system, state, status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        system.clear();
    return system;
}

std::string LauncherPathOf(const char* userPath) { return posix_layer::FromSystemPath(userPath); }

std::string UserPathOf(const char* path) { return posix_layer::ToSystemPath(path); }
