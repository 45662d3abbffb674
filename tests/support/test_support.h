// What the tests share: scoped temporary folders, file helpers and running a
// program, on both builds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "util/text.h"

namespace fs = std::filesystem;

// True in the Windows build (run under wine), false in the native one.
inline constexpr bool kOnWindows = LAUNCHER_TESTS_ON_WINDOWS;
// True in the build under AddressSanitizer and UndefinedBehaviorSanitizer (native-asan).
inline constexpr bool kSanitized = LAUNCHER_TESTS_SANITIZED;
// What executables of this build end with: ".exe" or nothing.
inline constexpr const char* kExeSuffix = LAUNCHER_EXE_SUFFIX;
// The launcher's file name in this build.
inline const std::string kLauncherProgram = std::string(LAUNCHER_NAME_FOR_TESTS) + LAUNCHER_EXE_SUFFIX;

// A fresh folder below the system's temporary folder, removed with all its
// contents (read-only files included) when the object goes.
class TEMP_FOLDER {
public:
    TEMP_FOLDER();
    // The same below base: another file system than the system's temporary folder, say.
    explicit TEMP_FOLDER(const fs::path& base);
    ~TEMP_FOLDER();
    TEMP_FOLDER(const TEMP_FOLDER&) = delete;
    TEMP_FOLDER& operator=(const TEMP_FOLDER&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// A folder on another file system than the system's temporary folder, for moves
// across volumes: /dev/shm, a tmpfs here (Z:\dev\shm under wine).
fs::path OtherVolume();

// Which file system a path lies on, asked without moving anything: natively the
// device id (st_dev), on Windows the volume's serial number, which is what a move
// compares when it refuses with ERROR_NOT_SAME_DEVICE. Nothing when it cannot be asked.
std::optional<std::uint64_t> VolumeIdOf(const fs::path& path);

// A fresh folder below OtherVolume() when that lies on another file system than
// here, found by VolumeIdOf; nothing when this machine has none. The caller removes it.
std::optional<fs::path> FolderOnAnotherFileSystem(const fs::path& here);

// Removes a tree even where it holds read-only files. Links are removed, not
// followed; on Windows, an entry named only by dots and blanks stays.
void RemoveTreeForcibly(const fs::path& path);

// The path in the launcher's own form: backslashes between components.
ANSI_TEXT LauncherPath(const fs::path& path);

// A name no other test run uses.
std::string UniqueName(const std::string& stem);

// Writes bytes to a file, making its folder first.
void WriteBytes(const fs::path& path, const std::string& bytes);
// A file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadBytes(const fs::path& path);
void MakeReadOnly(const fs::path& path, bool readOnly);

// Everything below root, links not followed: each relative path ("/" between
// components) with the file's bytes (past 256 bytes: its size and time of
// writing), "<folder>", "<link>", or on Windows "<unreachable>" for a name of
// only dots and blanks. Paths below any of skip are left out (skip itself too).
using TREE = std::map<std::string, std::string>;
TREE TreeOf(const fs::path& root, const std::vector<fs::path>& skip = {});

// An environment variable's value, or nothing when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

// Sets an environment variable for the object's life (nothing: removes it); the
// former value, or its absence, comes back when it goes, even when a test fails
// midway. Throws when the variable cannot be set.
class SCOPED_VARIABLE {
public:
    SCOPED_VARIABLE(const char* name, const std::optional<std::string>& value);
    ~SCOPED_VARIABLE();
    SCOPED_VARIABLE(const SCOPED_VARIABLE&) = delete;
    SCOPED_VARIABLE& operator=(const SCOPED_VARIABLE&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Makes a folder the current one for the object's life.
class SCOPED_CURRENT_FOLDER {
public:
    explicit SCOPED_CURRENT_FOLDER(const fs::path& folder);
    ~SCOPED_CURRENT_FOLDER();
    SCOPED_CURRENT_FOLDER(const SCOPED_CURRENT_FOLDER&) = delete;
    SCOPED_CURRENT_FOLDER& operator=(const SCOPED_CURRENT_FOLDER&) = delete;

private:
    fs::path saved_;
};

// A drive that does not exist, as "Q:" (the POSIX layer knows no drives at all).
std::string MissingDrive();

// The folder the running test program lies in; the build's other programs lie there too.
fs::path ProgramFolder();
// A program started by its path with no arguments; killed if it still runs when
// the object goes, so no test leaves one behind.
class RUNNING_PROGRAM {
public:
    explicit RUNNING_PROGRAM(const fs::path& program);
    // One started otherwise (with arguments, say), whose handles it then owns.
    explicit RUNNING_PROGRAM(const PROCESS_INFORMATION& started) : process_(started) {}
    ~RUNNING_PROGRAM();
    RUNNING_PROGRAM(const RUNNING_PROGRAM&) = delete;
    RUNNING_PROGRAM& operator=(const RUNNING_PROGRAM&) = delete;

    // The id of the program's main thread.
    DWORD ThreadId() const { return process_.dwThreadId; }
    // Its exit code once it has ended, waiting at most milliseconds; nothing while it runs.
    std::optional<DWORD> Wait(DWORD milliseconds = INFINITE);
    // Ends it at once, as a crash would: SIGKILL natively, TerminateProcess under wine.
    void Kill();

private:
    PROCESS_INFORMATION process_ = {};
};

// Starts a program by its path with no arguments, waits, and gives its exit code;
// threadId, when given, receives the id of the program's main thread.
DWORD RunProgram(const fs::path& program, DWORD* threadId = nullptr);

// Waits at most milliseconds for ready() to hold, checking every few
// milliseconds; true when it held. For waits on other programs, never for timing.
bool PollUntil(DWORD milliseconds, const std::function<bool()>& ready);
