#include "util/links.h"

#include "util/ansi_path.h"

namespace {

// Opens the entry itself, a folder or a link included, to ask what it is.
HANDLE OpenItself(const ANSI_TEXT& path) {
    // "x\" would name what a link x leads to.
    return CreateFileA(WithoutFinalSeparators(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool IsALinkTag(DWORD tag) { return (tag & kNameSurrogateTag) != 0; }

DWORD LinkAttributes(const ANSI_TEXT& path, DWORD attributes) {
    // Ordinary and missing entries leave here, so only reparse points cost an open.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return attributes;
    const HANDLE entry = OpenItself(path);
    if (entry == INVALID_HANDLE_VALUE) return attributes;
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    const bool known = GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag) != 0;
    CloseHandle(entry);
    if (!known || IsALinkTag(tag.ReparseTag)) return attributes;
    // An archive file with a placeholder's tag goes from 0x420 to 0x20.
    return attributes & ~FILE_ATTRIBUTE_REPARSE_POINT;
}

DWORD LinkAttributesOf(const ANSI_TEXT& path) { return LinkAttributes(path, GetFileAttributesA(path.c_str())); }

bool IsALink(const ANSI_TEXT& path) {
    const DWORD attributes = LinkAttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsALinkEntry(const WIN32_FIND_DATAA& entry) {
    // The system fills dwReserved0 with the tag only for reparse points, so the attribute has to
    // be tested first.
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsALinkTag(entry.dwReserved0);
}

bool FileInformationOf(const ANSI_TEXT& path, BY_HANDLE_FILE_INFORMATION& information) {
    const HANDLE file = OpenItself(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool asked = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return asked;
}

bool HasOtherNames(const ANSI_TEXT& path) {
    BY_HANDLE_FILE_INFORMATION information = {};
    return !FileInformationOf(path, information) || information.nNumberOfLinks > 1;
}
