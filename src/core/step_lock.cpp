#include "core/step_lock.h"

#include <string>

#include "core/housekeeping_lock.h"

ANSI_TEXT StepMutexName(std::string_view applicationId) { return ApplicationMutexName("step", applicationId); }

ANSI_TEXT HostSlotMutexName(std::string_view applicationId, unsigned slot) {
    return ApplicationMutexName(("host-" + std::to_string(slot)).c_str(), applicationId);
}

UPDATE_STEP_GUARD::UPDATE_STEP_GUARD(std::string_view applicationId, DWORD bound)
    // By pointer and length: the string_view constructor links the C++ library's wide strings in.
    : applicationId_(applicationId.data(), applicationId.size()), step_(StepMutexName(applicationId), NAMED_MUTEX::WAY::CREATE),
      taken_(step_.Take(bound)) {}

bool UPDATE_STEP_GUARD::OtherHostsRun() const {
    if (taken_ == MUTEX_TAKE::BUSY) return true;
    // Opened only: a slot no one made is free, and none is left behind.
    for (unsigned slot = 0; slot < kHostSlots; ++slot) {
        NAMED_MUTEX probe(HostSlotMutexName(applicationId_, slot), NAMED_MUTEX::WAY::OPEN);
        if (probe.Take(0) == MUTEX_TAKE::BUSY) return true;
    }
    return false;
}

bool RUNNING_HOST::Begin(std::string_view applicationId, DWORD bound) {
    const bool inTime = Wait(applicationId, bound);
    Count(applicationId);
    return inTime;
}

bool RUNNING_HOST::Wait(std::string_view applicationId, DWORD bound) {
    step_.emplace(StepMutexName(applicationId), NAMED_MUTEX::WAY::CREATE);
    return step_->Take(bound) != MUTEX_TAKE::BUSY;
}

void RUNNING_HOST::Count(std::string_view applicationId) {
    for (unsigned slot = 0; slot < kHostSlots && !slot_; ++slot) {
        slot_.emplace(HostSlotMutexName(applicationId, slot), NAMED_MUTEX::WAY::CREATE);
        if (slot_->Take(0) != MUTEX_TAKE::TAKEN) slot_.reset();
    }
    // Counted by a slot, the host lets the next step take the step mutex.
    if (slot_) step_.reset();
}
