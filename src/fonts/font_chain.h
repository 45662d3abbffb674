// The records of the private font set: one entry per font file handed to the
// system, kept in a singly linked chain in the order the files were found.
#pragma once

#include <cstdint>
#include <memory>

#include "util/text.h"

struct FONT_ENTRY {
    ANSI_TEXT path;          // the folder, a backslash and the file's name
    std::int32_t count = 0;  // what AddFontResourceExA returned: fonts added, 0 when none
};

struct FONT_NODE {
    FONT_NODE* next = nullptr;          // null at the last node
    std::unique_ptr<FONT_ENTRY> entry;  // never null
};

// Owns its nodes, each node its entry. There is no pointer to the last node:
// the chain is short and walked from the front.
class FONT_CHAIN {
public:
    FONT_CHAIN() = default;
    ~FONT_CHAIN() { FreeAll(); }
    FONT_CHAIN(const FONT_CHAIN&) = delete;
    FONT_CHAIN& operator=(const FONT_CHAIN&) = delete;

    // Position of the first entry whose path has the same bytes (case counts); -1 when none.
    std::int32_t IndexOf(const ANSI_TEXT& path) const;
    // Links a node carrying entry behind the last one.
    void Append(std::unique_ptr<FONT_ENTRY> entry);
    // Frees every node with its entry; the chain is empty afterwards.
    void FreeAll();

    FONT_NODE* first = nullptr;
    std::int32_t count = 0;
};
