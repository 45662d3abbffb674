/*
 * Collects what happened to each entry of an update and writes it as a text log in Local Store.
 * Add counts an entry and stores its line while the lines stay within a bound, KeptLost turns kept
 * entries into failed ones, and Text renders the version line, the entry lines and a closing line
 * with the counts. WriteUpdateRecord gives up unless Begin was called; otherwise it writes that
 * text under a temporary name and renames it over the old log.
 */
#include "update/update_record.h"

#include <cstring>
#include <new>

#include "update/target_path.h"

namespace {

// What every version's first line begins with: a file at the temporary name
// that does not is someone else's.
const char kRecordName[] = "launcher-update-record ";
// Room for the first and the closing line, whatever the counts.
const std::size_t kFrameRoom = 256;

// The percent sign is escaped too, so an escape can be told from a target's own bytes. Bytes from
// 0x80 up pass unchanged.
bool Escaped(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '%'; }

// Must agree with what AppendEscaped writes: an escaped byte becomes three characters, so "a%b"
// gives 5, for "a%25b".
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
    // A file that stands there but cannot be opened counts as someone else's, so the caller leaves
    // it alone.
    if (file == INVALID_HANDLE_VALUE) return true;
    char head[sizeof kRecordName - 1] = {};
    DWORD read = 0;
    const bool ours = ReadFile(file, head, sizeof head, &read, nullptr) && read == sizeof head &&
                      std::memcmp(head, kRecordName, sizeof head) == 0;
    CloseHandle(file);
    return !ours;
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
    // The word, the error and the target, each with the space or line end after it: "moved 0 a%b"
    // takes 5+1+1+1+5+1 = 14 bytes.
    linesLength_ += std::strlen(word) + 1 + DecimalLength(error) + 1 + EscapedLength(target) + 1;
    if (linesLength_ + kFrameRoom > kLargestUpdateRecord) {
        // Past the bound the counts alone are given: the lines go, memory with them.
        linesLeftOut_ = true;
        // clear() would keep the capacity; swapping with an empty vector gives it back.
        std::vector<LINE>().swap(lines_);
        return;
    }
    lines_.push_back(LINE{word, error, target});
}

void UPDATE_RECORD::KeptLost() {
    for (LINE& line : lines_)
        if (std::strcmp(line.word, "kept") == 0) line.word = "failed";
    // Moved as a whole, not line by line, since the lines may have been left out while the counts
    // still stand.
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
    // CREATE_ALWAYS empties whatever stands at the name, so the checks above must come first.
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                       written == text.size();
    const bool closed = CloseHandle(file) != 0;
    // The rename needs a full write and a successful close, so a failure before it leaves the
    // previous log as it was.
    if (whole && closed && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileA(temporary.c_str());
    return false;
}
