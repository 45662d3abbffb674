#include "util/in_parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/platform.h"

namespace {

// Every index once, on as many threads as asked (no more than there are
// indices), the caller's among them.
TEST(InParallel, CallsEveryIndexOnceOnTheThreadsAsked) {
    struct CASE {
        std::size_t count;
        unsigned threads;
        std::size_t threadsSeen;
    };
    for (const CASE& c : {CASE{0, 2, 0}, CASE{1, 2, 1}, CASE{200, 1, 1}, CASE{200, 2, 2}, CASE{200, 4, 4}}) {
        std::vector<std::atomic<int>> calls(c.count);
        std::vector<std::atomic<bool>> threads(c.threads);
        std::atomic<bool> overlapped{false};
        std::atomic<int> running{0};
        InParallel(c.count, c.threads, [&](std::size_t index, unsigned thread) {
            // Each call waits a little, so that every thread takes some.
            if (++running > 1) overlapped = true;
            Sleep(1);
            --running;
            ++calls[index];
            threads.at(thread) = true;
            return true;
        });
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(calls[i], 1) << c.count << " " << c.threads << ": " << i;
        std::size_t seen = 0;
        for (const std::atomic<bool>& used : threads) seen += used ? 1 : 0;
        EXPECT_EQ(seen, c.threadsSeen) << c.count << " " << c.threads;
        EXPECT_EQ(overlapped.load(), c.threadsSeen > 1) << c.count << " " << c.threads;
    }
}

// Once a call returns false no thread takes another index: the calls already
// under way end, and nothing much past them starts.
TEST(InParallel, StopsTakingIndicesOnceACallReturnsFalse) {
    for (const unsigned threads : {1u, 2u}) {
        std::atomic<int> calls{0};
        InParallel(1000, threads, [&](std::size_t index, unsigned) {
            ++calls;
            if (index == 10) return false;
            Sleep(5);
            return true;
        });
        if (threads == 1) EXPECT_EQ(calls.load(), 11);
        // Another thread may be in the middle of one more, and on a busy
        // machine start a few before the stop reaches it; never the rest.
        else EXPECT_LE(calls.load(), 20);
        EXPECT_GE(calls.load(), 11);
    }
}

}  // namespace
