// A file the launcher writes itself (the kept manifest, the record): written
// whole under a temporary name before it takes its place. The temporary is made
// new (CREATE_NEW) under the first free of its names, so nothing that stands at
// one (a link, another name of a file elsewhere, another program's file) is
// written through; it is flushed to disk before the rename, so after a power
// cut the place holds the old file or the whole new one, never an empty one.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "util/text.h"

class NEW_FILE {
public:
    NEW_FILE() = default;
    // One not renamed into its place is closed and deleted.
    ~NEW_FILE();
    NEW_FILE(const NEW_FILE&) = delete;
    NEW_FILE& operator=(const NEW_FILE&) = delete;

    // Makes the first of count temporary names new: nameOf(i) gives the i-th
    // path, or an empty text to pass it over. A name where something stands is
    // passed over too; false when each is taken, or one free cannot be made.
    template <typename NAME_OF>
    bool Create(unsigned count, NAME_OF nameOf) {
        for (unsigned i = 0; i < count; ++i) {
            const ANSI_TEXT path = nameOf(i);
            if (!path.empty() && CreateAt(path)) return true;
            if (!path.empty() && !Taken(path)) return false;
        }
        return false;
    }
    // False once a write failed; later writes then do nothing.
    bool Write(const char* bytes, std::size_t length);
    // Flushes and closes the file, then renames it over place (replacing what
    // stands there). False when any of it failed: the temporary is deleted and
    // place keeps what it held.
    bool Replace(const ANSI_TEXT& place);

private:
    bool CreateAt(const ANSI_TEXT& path);
    static bool Taken(const ANSI_TEXT& path);
    void Discard();

    HANDLE file_ = INVALID_HANDLE_VALUE;
    ANSI_TEXT path_;
    bool ok_ = true;
};
