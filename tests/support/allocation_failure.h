// Lack of memory on demand, for the one failure the update step can meet
// midway. Linked into a test program, this replaces its global operator new.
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
