// Baseline for the update figures: the least a run with an update step does.
// It starts the host and waits, as the launcher does before its step, so that
// the figure is the step's and not the host's start. Then it reads the targets,
// one a line, from targets.txt in the staging folder of the application named
// by BENCH_APPLICATION_ID, makes each destination folder below data\ beside
// itself once, and moves each staged file over its destination. No manifest,
// no checks, no clean-up.
#include <set>
#include <string>

#include "minimal_launch.h"

namespace {

std::string Environment(const char* name) {
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string ReadWholeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    StartHostAndWait();
    char data[MAX_PATH];
    if (!BesideThisProgram("data\\", data, sizeof data)) return 1;
    const std::string staging = Environment("AppData") + "\\" + Environment("BENCH_APPLICATION_ID") +
                                "\\Local Store\\update\\";
    const std::string targets = ReadWholeFile(staging + "targets.txt");
    std::set<std::string> made;
    for (std::size_t start = 0, end; start < targets.size(); start = end + 1) {
        end = targets.find('\n', start);
        if (end == std::string::npos) end = targets.size();
        std::string staged = targets.substr(start, end - start), local = staged;
        if (local.empty()) continue;
        for (char& c : staged) c = c == '/' ? '$' : c;
        for (char& c : local) c = c == '/' ? '\\' : c;
        for (std::size_t slash = local.find('\\'); slash != std::string::npos; slash = local.find('\\', slash + 1)) {
            const std::string folder = data + local.substr(0, slash);
            if (made.insert(folder).second) CreateDirectoryA(folder.c_str(), nullptr);
        }
        MoveFileExA((staging + staged).c_str(), (data + local).c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    return 0;
}
