// Internals shared by the files of the POSIX layer.
#pragma once

#include <string>
#include <sys/types.h>

#include "platform/platform.h"

namespace posix_layer {

// Launcher paths use "\"; the system's use "/".
std::string ToSystemPath(const char* path);
std::string FromSystemPath(const std::string& path);

// Every HANDLE the layer gives out points to one of these.
struct HANDLE_OBJECT {
    virtual ~HANDLE_OBJECT() = default;
};

struct FILE_HANDLE : HANDLE_OBJECT {
    explicit FILE_HANDLE(int fd) : fd(fd) {}
    ~FILE_HANDLE() override;
    int fd;
};

struct PROCESS_HANDLE : HANDLE_OBJECT {
    explicit PROCESS_HANDLE(pid_t pid) : pid(pid) {}
    // Reaps the child once; later calls give the stored code.
    bool Wait(bool block);
    pid_t pid;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
};

struct THREAD_HANDLE : HANDLE_OBJECT {};

}  // namespace posix_layer
