// Work on a few threads at once, for a step whose calls each spend most of
// their time waiting on the system: under wine two threads made ten thousand
// renames in 0.58 of the time one took, and four did no better than two.
#pragma once

#include <cstddef>
#include <type_traits>

// The threads a step's renames and deletions run on, the caller's among them.
constexpr unsigned kStepThreads = 2;

// What the threads of one InParallel share.
struct PARALLEL_WORK {
    bool (*call)(void* work, std::size_t index, unsigned thread);
    void* work;
    std::size_t count;
};

// Calls work(index, thread) for every index below count, on up to `threads`
// threads (the caller's is thread 0) that take the indices in turn, lowest
// first. Once one call returns false, no thread starts another. Where the
// system gives no further thread, the caller's does all the work. work must
// not throw.
void RunInParallel(const PARALLEL_WORK& work, unsigned threads);

template <typename WORK>
void InParallel(std::size_t count, unsigned threads, WORK&& work) {
    using CALLED = std::remove_reference_t<WORK>;
    RunInParallel(PARALLEL_WORK{[](void* called, std::size_t index, unsigned thread) {
                                    return (*static_cast<CALLED*>(called))(index, thread);
                                },
                                &work, count},
                  threads);
}
