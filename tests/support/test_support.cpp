#include "support/test_support.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

TEMP_FOLDER::TEMP_FOLDER() {
    path_ = fs::temp_directory_path() / UniqueName("launcher-test");
    fs::create_directories(path_);
}

TEMP_FOLDER::~TEMP_FOLDER() { RemoveTreeForcibly(path_); }

void RemoveTreeForcibly(const fs::path& path) {
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(path, ignored))) return;
    if (fs::is_directory(fs::symlink_status(path, ignored))) {
        for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            if (!it->is_symlink(ignored)) MakeReadOnly(it->path(), false);
        }
    }
    fs::remove_all(path, ignored);
}

ANSI_TEXT LauncherPath(const fs::path& path) { return ANSI_TEXT(path.u8string()).ReplaceAll("/", "\\"); }

std::string UniqueName(const std::string& stem) {
    static std::mt19937_64 generator{std::random_device{}()};
    std::ostringstream name;
    name << stem << '-' << std::hex << generator();
    return name.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::string> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void MakeReadOnly(const fs::path& path, bool readOnly) {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add, ignored);
}

fs::path ProgramFolder() {
    char buffer[4096] = {};
    GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return fs::u8path(RuntimePath(buffer)).parent_path();
}

DWORD RunProgram(const fs::path& program, DWORD* threadId) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const ANSI_TEXT path = LauncherPath(program);
    if (!CreateProcessA(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + program.string());
    if (threadId != nullptr) *threadId = process.dwThreadId;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return exitCode;
}
