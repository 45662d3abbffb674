// The staged files' attributes from one listing of the staging folder, which is
// flat: one question of a path for the whole folder in place of one per staged
// file. Only what a look-up would answer the same is taken from it; anything
// else is looked up as before, so the guards against links are the look-up's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "util/text.h"

class STAGED_LISTING {
public:
    // Lists folder (no final backslash) once. On a code page other than UTF-8 the
    // listing gives names the page lacks by their best fit, another file's name,
    // so it lists nothing there and every name is looked up.
    explicit STAGED_LISTING(const ANSI_TEXT& folder);

    // The attributes of name in the folder (folder + "\" + name is path) as
    // AttributesOnTheWay(folder + "\", name) gives them, GetLastError included.
    // From the listing when it saw the name as a plain file or folder (no
    // reparse point, no name Windows reads as another) and the path is short
    // enough for any call; each listed name answers once, since the step moves
    // it. A look-up that finds something the listing did not answer (another
    // form of a listed name: its case, its short name) ends the listing's answers.
    DWORD AttributesOf(const ANSI_TEXT& path, const ANSI_TEXT& name);

private:
    struct ENTRY {
        std::uint32_t offset;  // into names_
        std::uint32_t length;
        DWORD attributes;      // INVALID_FILE_ATTRIBUTES once answered
    };
    ENTRY* Find(const ANSI_TEXT& name);

    std::string names_;            // every listed name, one after the other
    std::vector<ENTRY> entries_;   // sorted by name
    std::size_t answerable_ = 0;
};
