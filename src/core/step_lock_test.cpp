#include "core/step_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

// One launcher's side of a case, on a thread of its own: on Windows a mutex
// belongs to the thread that took it (the same thread takes it again at once),
// so each launcher a case plays is a thread. The thread keeps what hold()
// returns until LetGo.
class LAUNCHER_THREAD {
public:
    explicit LAUNCHER_THREAD(std::function<std::shared_ptr<void>()> hold) {
        std::promise<void> held;
        std::future<void> heldYet = held.get_future();
        std::shared_future<void> letGo = letGo_.get_future().share();
        thread_ = std::thread([hold, letGo, held = std::move(held)]() mutable {
            std::shared_ptr<void> kept = hold();
            held.set_value();
            letGo.wait();
        });
        heldYet.wait();
    }
    ~LAUNCHER_THREAD() { LetGo(); }
    LAUNCHER_THREAD(const LAUNCHER_THREAD&) = delete;
    LAUNCHER_THREAD& operator=(const LAUNCHER_THREAD&) = delete;

    void LetGo() {
        if (!thread_.joinable()) return;
        letGo_.set_value();
        thread_.join();
    }

private:
    std::promise<void> letGo_;
    std::thread thread_;
};

// Another launcher's host, counted as running on a thread of its own until let go.
std::unique_ptr<LAUNCHER_THREAD> RunningHost(const ANSI_TEXT& id, std::atomic<bool>* inTime = nullptr) {
    return std::make_unique<LAUNCHER_THREAD>([id, inTime] {
        auto host = std::make_shared<RUNNING_HOST>();
        const bool began = host->Begin(id);
        if (inTime != nullptr) *inTime = began;
        return std::shared_ptr<void>(host);
    });
}

// What a housekeeper's step would find, asked on a thread of its own.
bool StepSeesOtherHosts(const ANSI_TEXT& id, DWORD bound) {
    bool seen = false;
    std::thread([&] { seen = UPDATE_STEP_GUARD(id, bound).OtherHostsRun(); }).join();
    return seen;
}

// The host starts only once the step under way has ended: the step's guard goes
// (on its own thread) some time after the host began to wait, and the wait
// cannot end before.
TEST(StepLock, AHostWaitsForTheStepUnderWayToEnd) {
    const ANSI_TEXT id = UniqueName("step");
    std::atomic<bool> stepEnded{false};
    LAUNCHER_THREAD housekeeper([&] {
        return std::shared_ptr<void>(new UPDATE_STEP_GUARD(id), [&](void* guard) {
            stepEnded = true;
            delete static_cast<UPDATE_STEP_GUARD*>(guard);
        });
    });
    std::thread later([&] {
        Sleep(200);
        housekeeper.LetGo();
    });
    RUNNING_HOST host;
    EXPECT_TRUE(host.Begin(id));
    EXPECT_TRUE(stepEnded);
    later.join();
}

// A step that outlasts the bound: the host starts all the same (Begin says it
// waited in vain) and counts as running, so the next step moves nothing.
TEST(StepLock, TheWaitForAStepEndsAtItsBoundAndTheHostStillCounts) {
    const ANSI_TEXT id = UniqueName("step");
    auto housekeeper = std::make_unique<LAUNCHER_THREAD>([&] { return std::make_shared<UPDATE_STEP_GUARD>(id); });
    {
        RUNNING_HOST host;
        EXPECT_FALSE(host.Begin(id, 50));
        housekeeper->LetGo();
        EXPECT_TRUE(StepSeesOtherHosts(id, kStepWait));
    }
    EXPECT_FALSE(StepSeesOtherHosts(id, kStepWait));
}

// Every running host counts, in whatever slot it took, until the last one ends;
// past the slots, a host keeps the step mutex, and the step that cannot have it
// in its bound moves nothing either.
TEST(StepLock, AStepSeesEveryRunningHostAndNoneOnceTheyEnd) {
    for (const unsigned count : {0u, 1u, 3u, kHostSlots, kHostSlots + 1}) {
        const ANSI_TEXT id = UniqueName("step");
        std::vector<std::unique_ptr<LAUNCHER_THREAD>> hosts;
        std::vector<std::atomic<bool>> inTime(count);
        for (unsigned i = 0; i < count; ++i) hosts.push_back(RunningHost(id, &inTime[i]));
        for (unsigned i = 0; i < count; ++i) EXPECT_TRUE(inTime[i]) << count << " hosts, host " << i;
        EXPECT_EQ(StepSeesOtherHosts(id, 100), count > 0) << count << " hosts";
        // All but the last end: it still counts, by the slot it took after
        // theirs or, past the slots, by the step mutex it kept.
        for (unsigned i = 0; i + 1 < count; ++i) hosts[i]->LetGo();
        if (count > 0) {
            EXPECT_TRUE(StepSeesOtherHosts(id, 100)) << count << " hosts, all but the last ended";
        }
        hosts.clear();
        EXPECT_FALSE(StepSeesOtherHosts(id, 100)) << count << " hosts, all ended";
    }
}

// A probe opens what stands and makes nothing: a slot no host ever took stays
// no mutex at all.
TEST(StepLock, AProbeLeavesNoMutexBehind) {
    const ANSI_TEXT name = HostSlotMutexName(UniqueName("step"), 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(NAMED_MUTEX(name, NAMED_MUTEX::WAY::OPEN).Take(0), MUTEX_TAKE::NONE) << i;
    NAMED_MUTEX made(name, NAMED_MUTEX::WAY::CREATE);
    EXPECT_EQ(made.Take(0), MUTEX_TAKE::TAKEN);
}

TEST(StepLock, EachSlotAndTheStepHaveNamesOfTheirOwn) {
    const ANSI_TEXT id = "com.example.app";
    std::vector<std::string> names = {StepMutexName(id), StepMutexName("com.example.other")};
    for (unsigned slot = 0; slot < kHostSlots; ++slot) names.push_back(HostSlotMutexName(id, slot));
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].rfind("Local\\launcher-", 0), 0u) << names[i];
        EXPECT_EQ(names[i].find('\\', 6), std::string::npos) << names[i];
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(names[i], names[j]);
    }
}

}  // namespace
