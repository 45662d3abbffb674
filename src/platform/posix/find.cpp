// Folder listings by pattern, matched as Windows matches long names: without
// regard to case, "*" and "?" as wildcards, "*.*" for every entry, "." and ".."
// included. Names holding a backslash cannot be named through this layer (it
// reads "\" as the separator) and are left out of every listing.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/posix/posix_layer.h"

using namespace posix_layer;

namespace {

struct FIND_HANDLE : HANDLE_OBJECT {
    std::string folder;        // launcher form, ending in "\" unless empty
    std::string systemFolder;  // the system's form, as resolved once, ending in "/"
    std::vector<std::string> names;
    std::size_t next = 0;
};

bool Matches(const char* mask, const char* name) {
    if (*mask == '\0') return *name == '\0';
    if (*mask == '*') {
        for (const char* rest = name;; ++rest) {
            if (Matches(mask + 1, rest)) return true;
            if (*rest == '\0') return false;
        }
    }
    if (*name == '\0') return false;
    if (*mask != '?' && std::tolower(static_cast<unsigned char>(*mask)) != std::tolower(static_cast<unsigned char>(*name)))
        return false;
    return Matches(mask + 1, name + 1);
}

void Fill(const FIND_HANDLE& find, const std::string& name, LPWIN32_FIND_DATAA data) {
    std::memset(data, 0, sizeof *data);
    // The entry as listed, not a name Windows would trim or match otherwise.
    const std::string path = find.systemFolder + name;
    struct stat status;
    const bool stands = lstat(path.c_str(), &status) == 0;
    data->dwFileAttributes = stands ? AttributesFrom(status, path) : INVALID_FILE_ATTRIBUTES;
    // The reparse tag, as Windows gives it in the record for a reparse point.
    if (data->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) data->dwReserved0 = IO_REPARSE_TAG_SYMLINK;
    // The size of what a link leads to; of anything else, what lstat gave.
    if (((stands && !S_ISLNK(status.st_mode)) || stat(path.c_str(), &status) == 0) && !S_ISDIR(status.st_mode)) {
        const auto size = static_cast<unsigned long long>(status.st_size);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size);
    }
    // In the ANSI code page, as Windows lists names: a character it lacks by its
    // best fit, else "?".
    std::strncpy(data->cFileName, ListedNameOf(name).c_str(), MAX_PATH - 1);
}

}  // namespace

// A Win32 call never throws: lacking memory, the listing fails as Windows
// fails it, and nothing it took is left held.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    TRACED_CALL call("kernel32.FindFirstFileA", {TRACED_CALL::Text(pattern), TRACED_CALL::Value(data)});
    DIR* folder = nullptr;
    try {
        const std::string text(pattern);
        // The last "\\" that is a character of its own in the ANSI code page.
        std::size_t split = std::string::npos;
        for (std::size_t i = 0; i < text.size(); i += IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[i])) ? 2 : 1)
            if (text[i] == '\\') split = i;
        std::unique_ptr<FIND_HANDLE> find(new FIND_HANDLE());
        find->folder = split == std::string::npos ? std::string() : text.substr(0, split + 1);
        std::string mask = SystemNameOf(split == std::string::npos ? text : text.substr(split + 1));
        if (mask == "*.*") mask = "*";
        PATH_STATE state;
        find->systemFolder = find->folder.empty() ? std::string(".") : ToSystemPath(find->folder.c_str(), state);
        if (find->systemFolder.empty() || find->systemFolder.back() != '/') find->systemFolder += '/';
        // A folder the resolution found missing has nothing to list.
        if (!state.known || state.error == 0) folder = opendir(find->systemFolder.c_str());
        if (folder != nullptr) {
            while (const dirent* entry = readdir(folder))
                if (std::strchr(entry->d_name, '\\') == nullptr && Matches(mask.c_str(), entry->d_name))
                    find->names.push_back(entry->d_name);
            closedir(folder);
            folder = nullptr;
        }
        if (find->names.empty()) return call.Return(INVALID_HANDLE_VALUE);
        // Listings come sorted, as NTFS gives them, so runs are repeatable.
        std::sort(find->names.begin(), find->names.end());
        Fill(*find, find->names[find->next++], data);
        return call.Return(static_cast<HANDLE>(find.release()));
    } catch (const std::bad_alloc&) {
        if (folder != nullptr) closedir(folder);
        Fail(ERROR_NOT_ENOUGH_MEMORY);
        return call.Return(INVALID_HANDLE_VALUE);
    }
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    TRACED_CALL call("kernel32.FindNextFileA", {TRACED_CALL::Value(handle), TRACED_CALL::Value(data)});
    auto* find = dynamic_cast<FIND_HANDLE*>(static_cast<HANDLE_OBJECT*>(handle));
    if (find == nullptr || find->next >= find->names.size()) return call.Return(FALSE);
    try {
        Fill(*find, find->names[find->next++], data);
    } catch (const std::bad_alloc&) {
        return call.Return(Fail(ERROR_NOT_ENOUGH_MEMORY));
    }
    return call.Return(TRUE);
}

BOOL FindClose(HANDLE handle) {
    TRACED_CALL call("kernel32.FindClose", {TRACED_CALL::Value(handle)});
    auto* find = dynamic_cast<FIND_HANDLE*>(static_cast<HANDLE_OBJECT*>(handle));
    if (find == nullptr) return call.Return(FALSE);
    delete find;
    return call.Return(TRUE);
}
