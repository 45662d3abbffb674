// The housekeeper's update step and another launcher's host never overlap: no
// such host starts while the step moves files (it would read a tree half
// updated), and no step moves files while such a host runs.
//
// Only mutexes, each released by the system when its holder dies, so that a
// killed launcher never holds an update back for good (a semaphore's count
// would stay taken). The housekeeper runs its step holding the application's
// step mutex. Another launcher takes that mutex (so waiting for a step under
// way to end), counts its host as running by taking the first free one of
// kHostSlots slot mutexes, lets go of the step mutex and keeps the slot until
// it ends. The housekeeper, holding the step mutex, tries every slot: one it
// cannot take is another launcher's running host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/named_mutex.h"
#include "update/file_move.h"
#include "util/text.h"

// How long a launcher waits for the other side of the step mutex: another
// launcher for a step under way to end, before it starts its host all the same;
// the housekeeper for the moment another launcher holds it to count its host.
// The step's own bound for files in use (MOVE_PATIENCE::kStepBound, 10 s) and
// 50 s for the moves themselves: tens of thousands of renames, or copies of
// large files across volumes.
constexpr DWORD kStepWait = MOVE_PATIENCE::kStepBound + 50000;

// The other launchers' running hosts a step can count. One more keeps the step
// mutex itself while its host runs, which holds every step back as surely (the
// housekeeper's wait for it ends at kStepWait, and the step then moves nothing).
constexpr unsigned kHostSlots = 32;

ANSI_TEXT StepMutexName(std::string_view applicationId);
// slot: 0 to kHostSlots - 1.
ANSI_TEXT HostSlotMutexName(std::string_view applicationId, unsigned slot);

// The housekeeper's side, held from the fonts' withdrawal before an update step
// to their registration after it, and around what the housekeeper does to the
// install before its first launch.
class UPDATE_STEP_GUARD {
public:
    // Takes the step mutex, waiting at most bound; released when the object goes.
    explicit UPDATE_STEP_GUARD(std::string_view applicationId, DWORD bound = kStepWait);
    UPDATE_STEP_GUARD(const UPDATE_STEP_GUARD&) = delete;
    UPDATE_STEP_GUARD& operator=(const UPDATE_STEP_GUARD&) = delete;

    // True when the step must move nothing: another launcher of this
    // application runs its host, or kept the step mutex past the wait.
    bool OtherHostsRun() const;

private:
    std::string applicationId_;
    NAMED_MUTEX step_;
    MUTEX_TAKE taken_;
};

// Another launcher's side, for its fonts and its host's run.
class RUNNING_HOST {
public:
    RUNNING_HOST() = default;
    RUNNING_HOST(const RUNNING_HOST&) = delete;
    RUNNING_HOST& operator=(const RUNNING_HOST&) = delete;

    // Waits at most bound for a step under way to end, then counts this
    // launcher's host as running until the object goes. False when the bound
    // passed first: the host then starts all the same, and is still counted
    // where a slot is free.
    bool Begin(std::string_view applicationId, DWORD bound = kStepWait);
    // Begin in two halves, for a caller that looks at the install while no step
    // can be under way: Wait takes the step mutex (false when the bound passed
    // first), Count takes a slot and then lets go of the step mutex.
    bool Wait(std::string_view applicationId, DWORD bound = kStepWait);
    void Count(std::string_view applicationId);

private:
    std::optional<NAMED_MUTEX> step_;  // kept only while no slot could be had
    std::optional<NAMED_MUTEX> slot_;
};
