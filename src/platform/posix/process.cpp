// Environment and child processes.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <ctime>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/posix_layer.h"

// Reads and changes this process's environment, and starts, waits for and ends child processes
// behind Windows-style calls. Lookups and changes work on environ itself, which CreateProcessA
// also passes on, so a variable set beforehand reaches the child. A started child is kept as a
// PROCESS_HANDLE, which the later calls recover from the HANDLE by dynamic_cast. Its Wait is where
// the child is reaped and its exit code stored, whether the caller waits, polls, terminates or
// asks for the code. CloseHandle deletes the object, so it must come last.
extern char** environ;

using namespace posix_layer;

namespace {

// Windows looks names up without regard to case; so does the layer.
const char* FindEnvironmentValue(const char* name) {
    const std::size_t length = std::strlen(name);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        // The "=" test keeps a longer name from matching: "PATH" agrees with the first four
        // characters of "PATHEXT=..." but finds "E" next.
        if (strncasecmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
    }
    return nullptr;
}

}  // namespace

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const char* value = FindEnvironmentValue(name);
    if (value == nullptr) return 0;
    const std::size_t length = std::strlen(value);
    // Too small a buffer yields the size needed, terminator included; success yields the length
    // without it. For "abc", a size of 3 returns 4, and a size of 4 copies and returns 3.
    if (buffer == nullptr || size <= length) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    return static_cast<DWORD>(length);
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    if (name == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    std::size_t nameLength = 0;
    while (name[nameLength] != u'\0') ++nameLength;
    // A UTF-16 unit takes at most three bytes in UTF-8 (a surrogate pair takes four for two
    // units), so the conversion always fits.
    std::string narrowName(nameLength * 3, '\0');
    const int nameBytes = nameLength == 0 ? 0
                                          : WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(nameLength),
                                                                &narrowName[0], static_cast<int>(narrowName.size()),
                                                                nullptr, nullptr);
    narrowName.resize(nameBytes > 0 ? static_cast<std::size_t>(nameBytes) : 0);
    const char* value = FindEnvironmentValue(narrowName.c_str());
    if (value == nullptr) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const int length = static_cast<int>(std::strlen(value));
    // An empty value skips the conversion, which rejects a zero length, and still gets its
    // terminator below.
    const int units = length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, value, length, nullptr, 0);
    if (buffer == nullptr || size <= static_cast<DWORD>(units)) return static_cast<DWORD>(units + 1);
    if (units > 0) MultiByteToWideChar(CP_UTF8, 0, value, length, buffer, units);
    buffer[units] = u'\0';
    return static_cast<DWORD>(units);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    // Drop every spelling of the name first, so one value stands.
    while (const char* old = FindEnvironmentValue(name)) {
        // The value pointer leads back to the entry's start: for "PATH" and the entry "Path=/bin"
        // it steps back five characters and copies "Path". The stored spelling is needed because
        // unsetenv minds case.
        const std::string spelled(old - std::strlen(name) - 1, std::strlen(name));
        if (unsetenv(spelled.c_str()) != 0) return FALSE;
    }
    return value == nullptr || setenv(name, value, 1) == 0;
}

BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION information) {
    TRACED_CALL call("kernel32.CreateProcessA",
                     {TRACED_CALL::Text(application), TRACED_CALL::Text(commandLine),
                      TRACED_CALL::Value(processAttributes), TRACED_CALL::Value(threadAttributes),
                      TRACED_CALL::Value(static_cast<std::uintptr_t>(inheritHandles)),
                      TRACED_CALL::Value(creationFlags), TRACED_CALL::Value(environment),
                      TRACED_CALL::Text(currentDirectory), TRACED_CALL::Value(startupInfo),
                      TRACED_CALL::Value(information)});
    if (application == nullptr) return call.Return(FALSE);
    PATH_STATE state;
    const std::string path = ToSystemPath(application, state);
    struct stat status;
    // A folder, a device or a missing file is refused before anything is spawned; a link is judged
    // by its target.
    if (StatOf(path, state, status) != 0 || !S_ISREG(status.st_mode)) return call.Return(FALSE);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return call.Return(FALSE);
    // Converted to HANDLE_OBJECT* first, because the other calls cast the HANDLE back to exactly
    // that type.
    information->hProcess = static_cast<HANDLE_OBJECT*>(new PROCESS_HANDLE(pid));
    information->hThread = static_cast<HANDLE_OBJECT*>(new THREAD_HANDLE());
    information->dwProcessId = static_cast<DWORD>(pid);
    information->dwThreadId = static_cast<DWORD>(pid);
    return call.Return(TRUE);
}

bool posix_layer::PROCESS_HANDLE::Wait(bool block) {
    if (ended) return true;
    int status = 0;
    pid_t result;
    do {
        result = waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    // Zero comes only from the non-blocking form, while the child still runs.
    if (result == 0) return false;
    // Set even when waitpid failed, so the pid, which the system may reuse once reaped, is not
    // waited for again.
    ended = true;
    if (result < 0) exitCode = 0;
    else if (WIFEXITED(status)) exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    else exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
    return true;
}

// Tries ready() before looking at the clock, so a limit of 0 still makes one attempt. The
// monotonic clock keeps changes to the system time from stretching or cutting the wait.
bool posix_layer::PollUntil(DWORD milliseconds, const std::function<bool()>& ready) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (ready()) return true;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (milliseconds != INFINITE && elapsed >= milliseconds) return false;
        Sleep(2);
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    TRACED_CALL call("kernel32.WaitForSingleObject", {TRACED_CALL::Value(handle), TRACED_CALL::Value(milliseconds)});
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return call.Return(WAIT_FAILED);
    auto* object = static_cast<HANDLE_OBJECT*>(handle);
    if (auto* mutex = dynamic_cast<MUTEX_HANDLE*>(object)) return call.Return(mutex->Acquire(milliseconds));
    auto* process = dynamic_cast<PROCESS_HANDLE*>(object);
    if (process == nullptr) return call.Return(WAIT_FAILED);
    // Without a limit, waitpid itself blocks, so no polling is needed.
    if (milliseconds == INFINITE) process->Wait(true);
    else if (!PollUntil(milliseconds, [process] { return process->Wait(false); })) return call.Return(WAIT_TIMEOUT);
    return call.Return(WAIT_OBJECT_0);
}

BOOL TerminateProcess(HANDLE handle, UINT exitCode) {
    auto* process = dynamic_cast<PROCESS_HANDLE*>(static_cast<HANDLE_OBJECT*>(handle));
    // A reaped child's pid may already belong to another process, so it must not be signalled.
    if (process == nullptr || process->ended) return FALSE;
    if (kill(process->pid, SIGKILL) != 0) return FALSE;
    process->Wait(true);
    // Replaces the 137 (128 + SIGKILL's 9) that Wait stores for a killed child with the code the
    // caller chose.
    process->exitCode = exitCode;
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
    auto* process = dynamic_cast<PROCESS_HANDLE*>(static_cast<HANDLE_OBJECT*>(handle));
    if (process == nullptr) return FALSE;
    *exitCode = process->Wait(false) ? process->exitCode : STILL_ACTIVE;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    struct timespec left = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep leaves the remaining time in left, so the loop sleeps only the
    // rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FALSE;
    // The virtual destructor releases what the kind of handle owns, such as a mutex's descriptor
    // and with it the lock.
    delete static_cast<HANDLE_OBJECT*>(handle);
    return TRUE;
}
