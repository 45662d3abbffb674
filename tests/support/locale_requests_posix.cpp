// Natively the started programs load the recorder first; under the sanitizers
// their run-time then no longer comes first, which they are told to accept.
#include <cstdlib>
#include <sstream>

#include "support/locale_requests.h"

void LOCALE_REQUESTS::Set(const char* name, const std::string& value) {
    const char* former = std::getenv(name);
    saved_.emplace_back(name, former != nullptr ? former : "");
    setenv(name, value.c_str(), 1);
}

LOCALE_REQUESTS::LOCALE_REQUESTS() : file_(fs::temp_directory_path() / UniqueName("locale-requests")) {
    Set("LOCALE_REQUESTS", file_.string());
    Set("LD_PRELOAD", LOCALE_RECORDER_LIBRARY);
    const char* asan = std::getenv("ASAN_OPTIONS");
    Set("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
}

LOCALE_REQUESTS::~LOCALE_REQUESTS() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second.empty()) unsetenv(it->first.c_str());
        else setenv(it->first.c_str(), it->second.c_str(), 1);
    }
    std::error_code ignored;
    fs::remove(file_, ignored);
}

std::vector<std::string> LOCALE_REQUESTS::Names() const {
    std::vector<std::string> names;
    std::error_code missing;
    if (!fs::exists(file_, missing)) return names;
    std::istringstream lines(ReadBytes(file_).value_or(""));
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
}
