/*
 * Puts the program's ordinary new and delete on malloc and free, with two process-wide switches
 * read at each allocation. The guard objects set a switch when built and reset it when destroyed,
 * for all threads at once. Guards of one kind do not nest: the first one destroyed turns the
 * switch off.
 */
#include "support/allocation_failure.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<std::size_t> failFrom{0};  // 0: nothing fails
std::atomic<bool> dirty{false};
}  // namespace

FAIL_LARGE_ALLOCATIONS::FAIL_LARGE_ALLOCATIONS(std::size_t bytes) { failFrom = bytes; }
FAIL_LARGE_ALLOCATIONS::~FAIL_LARGE_ALLOCATIONS() { failFrom = 0; }
DIRTY_ALLOCATIONS::DIRTY_ALLOCATIONS() { dirty = true; }
DIRTY_ALLOCATIONS::~DIRTY_ALLOCATIONS() { dirty = false; }

void* operator new(std::size_t size) {
    const std::size_t limit = failFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for a failure here, so zero bytes ask for one.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        if (dirty.load(std::memory_order_relaxed)) std::memset(block, kDirtyByte, size);
        return block;
    }
    throw std::bad_alloc();
}

// The array forms too, which some run-times (the sanitizers') serve apart.
void* operator new[](std::size_t size) { return ::operator new(size); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
