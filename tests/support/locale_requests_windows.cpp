// Under wine the C run-time traces each language that setlocale looks up
// ("find_best_locale_proc :Found language: rus->RUS") on the started program's
// Unix standard error, which the wine-run-captured wrapper keeps in a file.
#include <sstream>

#include "support/locale_requests.h"
#include "support/call_trace.h"

LOCALE_REQUESTS::LOCALE_REQUESTS() {
    file_ = CapturedStandardError();
    from_ = fs::file_size(file_);
    variables_.push_back(std::make_unique<SCOPED_VARIABLE>("WINEDEBUG", "trace+msvcrt"));
}

LOCALE_REQUESTS::~LOCALE_REQUESTS() = default;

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
