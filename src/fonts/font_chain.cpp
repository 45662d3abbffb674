#include "fonts/font_chain.h"

std::int32_t FONT_CHAIN::IndexOf(const ANSI_TEXT& path) const {
    std::int32_t index = 0;
    for (const FONT_NODE* node = first; node != nullptr; node = node->next, ++index)
        if (node->entry->path == path) return index;
    return -1;
}

void FONT_CHAIN::Append(std::unique_ptr<FONT_ENTRY> entry) {
    // Allocated before anything is linked, so lack of memory leaves the chain as it was.
    auto* node = new FONT_NODE{nullptr, std::move(entry)};
    FONT_NODE** link = &first;
    while (*link != nullptr) link = &(*link)->next;
    *link = node;
    ++count;
}

void FONT_CHAIN::FreeAll() {
    while (first != nullptr) {
        FONT_NODE* node = first;
        first = node->next;
        delete node;
        --count;
    }
}
