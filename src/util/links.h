// Links: the entries that lead elsewhere, which the launcher never reads, moves
// or deletes through. A reparse point is a link only when its tag is a name
// surrogate (symbolic links, junctions, mount points): synced folders'
// placeholders, deduplicated files and files the system compressed carry
// reparse points too, but they are files where they stand. A file with more
// than one name is tied to another place as well.
#pragma once

#include "platform/platform.h"
#include "util/text.h"

// The name-surrogate bit of a reparse tag.
inline constexpr DWORD kNameSurrogateTag = 0x20000000u;

// True for the tag of a reparse point that names another entry.
bool IsALinkTag(DWORD tag);

// Attributes (of path, as just asked) as the launcher reads them: the reparse
// point attribute stays only where the entry is a link, so a placeholder reads
// as the file or folder it stands for. An entry whose tag cannot be read counts
// as a link.
DWORD LinkAttributes(const ANSI_TEXT& path, DWORD attributes);
// The same, asking for path's attributes first (INVALID_FILE_ATTRIBUTES when
// nothing stands there).
DWORD LinkAttributesOf(const ANSI_TEXT& path);

// True when something stands at path and is itself a link.
bool IsALink(const ANSI_TEXT& path);

// True when a listing's entry is a link: the record carries the tag.
bool IsALinkEntry(const WIN32_FIND_DATAA& entry);

// True when the file at path has more than one name, or its names cannot be
// counted: changing it (its attributes, its content) changes it elsewhere too.
bool HasOtherNames(const ANSI_TEXT& path);

// What the system knows of the entry itself at path (a link or a folder not
// followed): its volume, index and count of names. False when it cannot be asked.
bool FileInformationOf(const ANSI_TEXT& path, BY_HANDLE_FILE_INFORMATION& information);
