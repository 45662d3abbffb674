// Reading a record back: for launcher-tool inspect and the tests; the launcher
// itself only writes records, so this stays out of its build.
#include <cstring>

#include "update/update_record.h"

namespace {

// The -1 lets the parser tell a broken escape from a digit whose value is 0. Both letter cases are
// read.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A decimal number of at most 19 digits (so it cannot overflow), or nothing.
std::optional<unsigned long long> NumberOf(std::string_view text) {
    // Nineteen nines, 9999999999999999999, stay below the 64-bit limit of 18446744073709551615;
    // some 20-digit numbers do not.
    if (text.empty() || text.size() > 19) return std::nullopt;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

}  // namespace

std::optional<READ_UPDATE_RECORD> ParseUpdateRecord(std::string_view text) {
    READ_UPDATE_RECORD record;
    bool closed = false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos || closed) return std::nullopt;  // every line ends, the closing one last
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // An empty version means the first line is still to come. The match below fills it with a
        // non-empty text, so later lines pass this branch by.
        if (record.version.empty()) {
            if (line != kUpdateRecordVersion) return std::nullopt;
            record.version = ANSI_TEXT(line);
            continue;
        }
        if (line.rfind("end ", 0) == 0) {
            // "end moved=<n> kept=<n> skipped=<n> restart=<yes|no>", exactly.
            std::string_view rest = line.substr(4);
            std::optional<unsigned long long> counts[3];
            const char* const names[] = {"moved=", "kept=", "skipped="};
            for (int i = 0; i < 3; ++i) {
                const std::size_t blank = rest.find(' ');
                // The blank is checked before it serves as a length. No name holds a blank, so one
                // found after a matching name lies beyond it and the subtraction below cannot
                // wrap.
                if (rest.rfind(names[i], 0) != 0 || blank == std::string_view::npos) return std::nullopt;
                counts[i] = NumberOf(rest.substr(std::strlen(names[i]), blank - std::strlen(names[i])));
                if (!counts[i]) return std::nullopt;
                rest = rest.substr(blank + 1);
            }
            if (rest != "restart=yes" && rest != "restart=no") return std::nullopt;
            record.moved = *counts[0];
            record.kept = *counts[1];
            record.skipped = *counts[2];
            record.restart = rest == "restart=yes";
            closed = true;
            continue;
        }
        const std::size_t firstBlank = line.find(' ');
        // Without a first blank the search must not go on: npos + 1 wraps to 0 and would start
        // again at the front of the line.
        const std::size_t secondBlank = firstBlank == std::string_view::npos ? firstBlank : line.find(' ', firstBlank + 1);
        // The outcome may not be empty, but the target may: "moved 0 " ends in its second blank
        // and gives an empty target.
        if (firstBlank == 0 || secondBlank == std::string_view::npos) return std::nullopt;
        const std::optional<unsigned long long> error = NumberOf(line.substr(firstBlank + 1, secondBlank - firstBlank - 1));
        // NumberOf lets through more than a DWORD holds: 99999999999 has only 11 digits and is
        // refused here, before the cast could cut it.
        if (!error || *error > 0xFFFFFFFFull) return std::nullopt;
        RECORDED_ENTRY entry;
        entry.outcome = ANSI_TEXT(line.substr(0, firstBlank));
        entry.error = static_cast<DWORD>(*error);
        for (std::size_t i = secondBlank + 1; i < line.size(); ++i) {
            if (line[i] != '%') {
                entry.target += line[i];
                continue;
            }
            // Both digits must lie within the line: in "bad%4" nothing follows the 4, so high is
            // -1 and line[i + 2] is never read. "%0A" gives 0 * 16 + 10, a line feed.
            const int high = i + 2 < line.size() ? HexValue(line[i + 1]) : -1;
            const int low = high < 0 ? -1 : HexValue(line[i + 2]);
            if (low < 0) return std::nullopt;
            entry.target += static_cast<char>(high * 16 + low);
            i += 2;
        }
        record.entries.push_back(std::move(entry));
    }
    if (!closed) return std::nullopt;
    record.entriesLeftOut = record.entries.size() < record.moved + record.kept + record.skipped;
    return record;
}
