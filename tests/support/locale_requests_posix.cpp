// Natively the started programs load the recorder first; under the sanitizers
// their run-time then no longer comes first, which they are told to accept.
#include <sstream>

#include "support/locale_requests.h"

LOCALE_REQUESTS::LOCALE_REQUESTS() : file_(fs::temp_directory_path() / UniqueName("locale-requests")) {
    const std::string asan = EnvironmentValue("ASAN_OPTIONS").value_or("") + ":verify_asan_link_order=0";
    variables_.push_back(std::make_unique<SCOPED_VARIABLE>("LOCALE_REQUESTS", file_.string()));
    variables_.push_back(std::make_unique<SCOPED_VARIABLE>("LD_PRELOAD", LOCALE_RECORDER_LIBRARY));
    variables_.push_back(std::make_unique<SCOPED_VARIABLE>("ASAN_OPTIONS", asan));
}

LOCALE_REQUESTS::~LOCALE_REQUESTS() {
    std::error_code ignored;
    fs::remove(file_, ignored);
}

std::vector<std::string> LOCALE_REQUESTS::Names() const {
    std::vector<std::string> names;
    std::istringstream lines(ReadBytes(file_).value_or(""));
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
}
