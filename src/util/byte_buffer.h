// An owned, zero-filled block of bytes that system calls and file reads write
// into before the result becomes a text. Bytes nobody wrote are always zero, so
// a call that fills only the front leaves a zero-terminated string behind.
#pragma once

#include <cstdint>

#include "util/text.h"

class BYTE_BUFFER {
public:
    BYTE_BUFFER() = default;
    ~BYTE_BUFFER() { Free(); }
    BYTE_BUFFER(const BYTE_BUFFER&) = delete;
    BYTE_BUFFER& operator=(const BYTE_BUFFER&) = delete;

    // Drops the contents and holds size zero bytes. On out-of-memory the buffer is empty.
    void Allocate(std::uint32_t size);
    // Keeps the common front and zeroes any added bytes; 0 releases the block.
    // Always true: lack of memory is raised (std::bad_alloc) before anything changes.
    bool Resize(std::uint32_t size);
    void Free();
    // All bytes with the trailing zero bytes removed.
    ANSI_TEXT ToText() const;

    char* Data() { return pointer_; }
    const char* Data() const { return pointer_; }
    std::uint32_t Size() const { return size_; }

private:
    char* pointer_ = nullptr;
    std::uint32_t size_ = 0;
};
