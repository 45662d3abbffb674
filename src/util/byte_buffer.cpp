/*
 * Replaces or releases the buffer's one block and keeps size_ in step with it, so ToText can trim
 * zeros from the end without reading past it.
 */
#include "util/byte_buffer.h"

#include <cstring>

void BYTE_BUFFER::Allocate(std::uint32_t size) {
    Free();
    pointer_ = new char[size]();
    size_ = size;
}

bool BYTE_BUFFER::Resize(std::uint32_t size) {
    if (size == size_) return true;
    if (size == 0) {
        Free();
        return true;
    }
    char* block = new char[size]();
    const std::uint32_t kept = size < size_ ? size : size_;
    // An empty buffer has a null pointer_, which memcpy must not be given even for zero bytes.
    if (kept > 0) std::memcpy(block, pointer_, kept);
    delete[] pointer_;
    pointer_ = block;
    size_ = size;
    return true;
}

void BYTE_BUFFER::Free() {
    delete[] pointer_;
    pointer_ = nullptr;
    size_ = 0;
}

ANSI_TEXT BYTE_BUFFER::ToText() const {
    std::uint32_t length = size_;
    while (length > 0 && pointer_[length - 1] == '\0') --length;
    return length == 0 ? ANSI_TEXT() : ANSI_TEXT(pointer_, length);
}
