#include "update/update_record.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "update/target_path.h"

namespace {

// What every version's first line begins with: a file at the temporary name
// that does not is someone else's.
const char kRecordName[] = "launcher-update-record ";
// Room for the first and the closing line, whatever the counts.
const std::size_t kFrameRoom = 256;

bool Escaped(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '%'; }

std::size_t EscapedLength(const ANSI_TEXT& target) {
    std::size_t length = target.size();
    for (const char c : target)
        if (Escaped(static_cast<unsigned char>(c))) length += 2;
    return length;
}

void AppendEscaped(ANSI_TEXT& text, const ANSI_TEXT& target) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (!Escaped(byte)) {
            text += c;
            continue;
        }
        text += '%';
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
}

std::size_t DecimalLength(std::size_t number) {
    std::size_t length = 1;
    while (number >= 10) {
        number /= 10;
        ++length;
    }
    return length;
}

// Whether a file stands at path that this launcher did not write: anything
// but a file beginning with the record's name.
bool SomeoneElsesAt(const ANSI_TEXT& path) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    char head[sizeof kRecordName - 1] = {};
    DWORD read = 0;
    const bool ours = ReadFile(file, head, sizeof head, &read, nullptr) && read == sizeof head &&
                      std::memcmp(head, kRecordName, sizeof head) == 0;
    CloseHandle(file);
    return !ours;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A decimal number of at most ten digits that fits a DWORD, or nothing.
std::optional<unsigned long long> NumberOf(std::string_view text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const unsigned long long next = value * 10 + static_cast<unsigned>(c - '0');
        if (next < value) return std::nullopt;
        value = next;
    }
    return value;
}

}  // namespace

ANSI_TEXT UpdateRecordPath(const ANSI_TEXT& localStore) { return localStore + "\\update.log"; }
ANSI_TEXT UpdateRecordTemporaryPath(const ANSI_TEXT& localStore) { return localStore + "\\update.log.tmp"; }

void UPDATE_RECORD::Begin() { begun_ = true; }

void UPDATE_RECORD::Add(const char* word, DWORD error, const ANSI_TEXT& target) {
    if (std::strcmp(word, "moved") == 0) ++moved_;
    else if (std::strcmp(word, "kept") == 0) ++kept_;
    else ++skipped_;
    if (linesLeftOut_) return;
    linesLength_ += std::strlen(word) + 1 + DecimalLength(error) + 1 + EscapedLength(target) + 1;
    if (linesLength_ + kFrameRoom > kLargestUpdateRecord) {
        // Past the bound the counts alone are given: the lines go, memory with them.
        linesLeftOut_ = true;
        std::vector<LINE>().swap(lines_);
        return;
    }
    lines_.push_back(LINE{word, error, target});
}

void UPDATE_RECORD::KeptLost() {
    for (LINE& line : lines_)
        if (std::strcmp(line.word, "kept") == 0) line.word = "failed";
    skipped_ += kept_;
    kept_ = 0;
}

ANSI_TEXT UPDATE_RECORD::Text(bool restartFollowed) const {
    ANSI_TEXT text;
    text.reserve(linesLength_ + kFrameRoom);
    text += kUpdateRecordVersion;
    text += '\n';
    for (const LINE& line : lines_) {
        text += line.word;
        text += ' ';
        text += std::to_string(line.error);
        text += ' ';
        AppendEscaped(text, line.target);
        text += '\n';
    }
    text += "end moved=" + std::to_string(moved_) + " kept=" + std::to_string(kept_) +
            " skipped=" + std::to_string(skipped_) + " restart=" + (restartFollowed ? "yes" : "no") + "\n";
    return text;
}

bool WriteUpdateRecord(const ANSI_TEXT& localStore, const UPDATE_RECORD& record, bool restartFollowed) {
    if (!record.Begun()) return false;
    const ANSI_TEXT path = UpdateRecordPath(localStore);
    const ANSI_TEXT temporary = UpdateRecordTemporaryPath(localStore);
    // Through a link the record would land outside the per-user folder.
    if (IsALink(path) || IsALink(temporary) || SomeoneElsesAt(temporary)) return false;
    ANSI_TEXT text;
    try {
        text = record.Text(restartFollowed);
    } catch (const std::bad_alloc&) {
        return false;
    }
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                       written == text.size();
    const bool closed = CloseHandle(file) != 0;
    if (whole && closed && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileA(temporary.c_str());
    return false;
}

std::optional<READ_UPDATE_RECORD> ParseUpdateRecord(std::string_view text) {
    READ_UPDATE_RECORD record;
    bool closed = false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos || closed) return std::nullopt;  // every line ends, the closing one last
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (record.version.empty()) {
            if (line != kUpdateRecordVersion) return std::nullopt;
            record.version = ANSI_TEXT(line);
            continue;
        }
        if (line.rfind("end ", 0) == 0) {
            unsigned long long moved = 0, kept = 0, skipped = 0;
            char restart[4] = {};
            int consumed = 0;
            const std::string closing(line);
            if (std::sscanf(closing.c_str(), "end moved=%llu kept=%llu skipped=%llu restart=%3[a-z]%n", &moved, &kept,
                            &skipped, restart, &consumed) != 4 ||
                static_cast<std::size_t>(consumed) != closing.size())
                return std::nullopt;
            if (std::strcmp(restart, "yes") != 0 && std::strcmp(restart, "no") != 0) return std::nullopt;
            record.moved = moved;
            record.kept = kept;
            record.skipped = skipped;
            record.restart = restart[0] == 'y';
            closed = true;
            continue;
        }
        const std::size_t firstBlank = line.find(' ');
        const std::size_t secondBlank = firstBlank == std::string_view::npos ? firstBlank : line.find(' ', firstBlank + 1);
        if (firstBlank == 0 || secondBlank == std::string_view::npos) return std::nullopt;
        const std::optional<unsigned long long> error = NumberOf(line.substr(firstBlank + 1, secondBlank - firstBlank - 1));
        if (!error || *error > 0xFFFFFFFFull) return std::nullopt;
        RECORDED_ENTRY entry;
        entry.outcome = ANSI_TEXT(line.substr(0, firstBlank));
        entry.error = static_cast<DWORD>(*error);
        for (std::size_t i = secondBlank + 1; i < line.size(); ++i) {
            if (line[i] != '%') {
                entry.target += line[i];
                continue;
            }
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
