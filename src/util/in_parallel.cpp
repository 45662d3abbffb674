#include "util/in_parallel.h"

#include <atomic>

#include "platform/platform.h"

namespace {

constexpr unsigned kMostThreads = 8;

struct SHARED {
    const PARALLEL_WORK* work;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
};

struct THREAD_START {
    SHARED* shared;
    unsigned thread;
};

void Take(SHARED& shared, unsigned thread) {
    while (!shared.stop.load()) {
        const std::size_t index = shared.next.fetch_add(1);
        if (index >= shared.work->count) return;
        if (!shared.work->call(shared.work->work, index, thread)) shared.stop.store(true);
    }
}

DWORD WINAPI Started(LPVOID parameter) {
    const THREAD_START* start = static_cast<const THREAD_START*>(parameter);
    Take(*start->shared, start->thread);
    return 0;
}

}  // namespace

void RunInParallel(const PARALLEL_WORK& work, unsigned threads) {
    SHARED shared;
    shared.work = &work;
    THREAD_START starts[kMostThreads];
    HANDLE handles[kMostThreads];
    unsigned started = 0;
    // No more threads than indices: a short step pays for none.
    for (unsigned thread = 1; thread < threads && thread < kMostThreads && thread < work.count; ++thread) {
        starts[started] = THREAD_START{&shared, thread};
        handles[started] = CreateThread(nullptr, 0, Started, &starts[started], 0, nullptr);
        if (handles[started] == nullptr) break;
        ++started;
    }
    Take(shared, 0);
    for (unsigned i = 0; i < started; ++i) {
        WaitForSingleObject(handles[i], INFINITE);
        CloseHandle(handles[i]);
    }
}
