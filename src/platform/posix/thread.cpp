// The program's own threads (CreateThread), each a std::thread.
#include <system_error>

#include "platform/posix/posix_layer.h"

using posix_layer::THREAD_HANDLE;
using posix_layer::TRACED_CALL;

THREAD_HANDLE::~THREAD_HANDLE() {
    // Destroying a std::thread that is still joinable calls std::terminate, so a thread nobody
    // waited for is detached and runs on.
    if (thread.joinable()) thread.detach();
}

DWORD THREAD_HANDLE::Wait(DWORD milliseconds) {
    // INFINITE skips the polling and blocks in the join below; a finite wait that times out leaves
    // the thread joinable for a later Wait.
    if (milliseconds != INFINITE && !PollUntil(milliseconds, [this] { return ended->load(); })) return WAIT_TIMEOUT;
    // A repeated Wait finds the thread already joined and returns at once.
    if (thread.joinable()) thread.join();
    return WAIT_OBJECT_0;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
    TRACED_CALL call("kernel32.CreateThread", {TRACED_CALL::Value(security), TRACED_CALL::Value(stackSize),
                                               TRACED_CALL::Value(reinterpret_cast<const void*>(start)),
                                               TRACED_CALL::Value(parameter), TRACED_CALL::Value(creationFlags),
                                               TRACED_CALL::Value(threadId)});
    if (start == nullptr || stackSize != 0 || creationFlags != 0 || threadId != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call.Return(static_cast<HANDLE>(nullptr));
    }
    auto* handle = new THREAD_HANDLE();
    // Cleared before the thread starts, or a quick thread's true could be overwritten.
    handle->ended->store(false);
    try {
        // Captures ended, not handle, which may be deleted while the detached thread still runs.
        handle->thread = std::thread([start, parameter, ended = handle->ended] {
            start(parameter);
            ended->store(true);
        });
    } catch (const std::system_error&) {
        delete handle;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return call.Return(static_cast<HANDLE>(nullptr));
    }
    // Converted to the base first, so the HANDLE holds the HANDLE_OBJECT address.
    return call.Return(static_cast<HANDLE>(static_cast<posix_layer::HANDLE_OBJECT*>(handle)));
}
