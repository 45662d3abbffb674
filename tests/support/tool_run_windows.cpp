/*
 * Builds a quoted command line, starts a program with its standard handles sent to files, and
 * waits for its exit code. It also holds a file open without sharing, so that the tool cannot copy
 * it.
 */
#include <stdexcept>

#include "support/tool_run.h"

namespace {

// One word of a command line as the C run-time splits it: quoted, with the
// backslashes before a quote (the closing one included) doubled.
std::string Quoted(const std::string& word) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 1 * 2 + 1 = 3, the last of them escaping the quote;
        // before another character it stays one.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // A word ending in one backslash gets two, so the quote added next still closes the word.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

HANDLE Inheritable(const fs::path& path, DWORD access, DWORD disposition) {
    // TRUE marks the handle as inheritable; without it the started program could not use it.
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
    return CreateFileA(LauncherPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

DWORD StartAndWait(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& out,
                   const fs::path& err) {
    const ANSI_TEXT path = LauncherPath(program);
    std::string commandLine = Quoted(path);
    for (const std::string& argument : arguments) commandLine += " " + Quoted(argument);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    // This program's copies are closed whether or not the start worked, and before the throw; the
    // started program has its own.
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) throw std::runtime_error("cannot start " + path);
    // The temporary object owns both process handles and closes them after the exit code has been
    // copied out.
    return *RUNNING_PROGRAM(process).Wait();
}

UNCOPYABLE_FILE::UNCOPYABLE_FILE(const fs::path& path) : path_(path) {
    WriteBytes(path, "held");
    // Share mode 0 makes other attempts to open the file for reading fail until the handle is
    // closed.
    held_ = CreateFileA(LauncherPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (held_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path.u8string());
}

UNCOPYABLE_FILE::~UNCOPYABLE_FILE() {
    // Closed first, as the open handle would keep the file from being removed.
    CloseHandle(held_);
    std::error_code ignored;
    fs::remove(path_, ignored);
}
