// The heap on demand: lack of memory, for the one failure the update step can
// meet midway, and blocks handed out dirty, so code that must zero what it
// allocates cannot pass by luck. Linked into a test program, this replaces its
// global operator new.
#pragma once

#include <cstddef>

// While an object lives, every operator new of at least bytes bytes throws
// std::bad_alloc, as when memory runs out; smaller ones are served as usual.
class FAIL_LARGE_ALLOCATIONS {
public:
    explicit FAIL_LARGE_ALLOCATIONS(std::size_t bytes);
    ~FAIL_LARGE_ALLOCATIONS();
    FAIL_LARGE_ALLOCATIONS(const FAIL_LARGE_ALLOCATIONS&) = delete;
    FAIL_LARGE_ALLOCATIONS& operator=(const FAIL_LARGE_ALLOCATIONS&) = delete;
};

// While an object lives, every block operator new hands out is filled with
// non-zero bytes first, as reused heap memory may be.
class DIRTY_ALLOCATIONS {
public:
    DIRTY_ALLOCATIONS();
    ~DIRTY_ALLOCATIONS();
    DIRTY_ALLOCATIONS(const DIRTY_ALLOCATIONS&) = delete;
    DIRTY_ALLOCATIONS& operator=(const DIRTY_ALLOCATIONS&) = delete;
};

// The byte DIRTY_ALLOCATIONS fills new blocks with.
constexpr unsigned char kDirtyByte = 0xA5;
