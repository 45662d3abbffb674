// Under wine the C run-time traces each language that setlocale looks up
// ("find_best_locale_proc :Found language: rus->RUS") on the started program's
// Unix standard error, which the wine-run-captured wrapper keeps in a file.
#include <sstream>
#include <stdexcept>

#include "support/locale_requests.h"

void LOCALE_REQUESTS::Set(const char* name, const std::string& value) {
    char former[4096] = {};
    GetEnvironmentVariableA(name, former, sizeof former);
    saved_.emplace_back(name, former);
    SetEnvironmentVariableA(name, value.c_str());
}

LOCALE_REQUESTS::LOCALE_REQUESTS() {
    char file[4096] = {};
    if (GetEnvironmentVariableA("LAUNCHER_TEST_STDERR", file, sizeof file) == 0)
        throw std::runtime_error("LAUNCHER_TEST_STDERR is not set: run this test through ctest");
    file_ = fs::path(file);
    from_ = fs::file_size(file_);
    Set("WINEDEBUG", "trace+msvcrt");
}

LOCALE_REQUESTS::~LOCALE_REQUESTS() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        SetEnvironmentVariableA(it->first.c_str(), it->second.empty() ? nullptr : it->second.c_str());
}

std::vector<std::string> LOCALE_REQUESTS::Names() const {
    std::vector<std::string> names;
    const std::string trace = ReadBytes(file_).value_or("");
    std::istringstream lines(trace.size() > from_ ? trace.substr(from_) : std::string());
    const std::string marker = "Found language: ";
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        const std::size_t start = at + marker.size();
        names.push_back(line.substr(start, line.find("->", start) - start));
    }
    return names;
}
