#include "update/update_record.h"

#include <cstring>
#include <new>

#include "update/record_text.h"
#include "update/target_path.h"
#include "util/links.h"
#include "util/new_file.h"
#include "util/read_only.h"

namespace {

// What every version's first line begins with: a file at the temporary name
// that does not is someone else's.
const char kRecordName[] = "launcher-update-record ";
// Room for the first line, and for a step's "step", held-back and closing
// lines whatever the counts (four of 20 digits at most), the held-back text aside.
const std::size_t kHeadRoom = 32;
const std::size_t kStepRoom = 256;

std::size_t DecimalLength(std::size_t number) {
    std::size_t length = 1;
    while (number >= 10) {
        number /= 10;
        ++length;
    }
    return length;
}

// The temporaries the record is written under, the first free one.
const unsigned kTemporaryNames = 10;

// Whether path is a temporary this launcher left (a run cut short between its
// writing and its rename): a plain file of one name, reached through no link,
// that begins with the record's name. Anything else there is someone else's.
bool LeftoverAt(const ANSI_TEXT& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || IsALink(path) ||
        HasOtherNames(path))
        return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char head[sizeof kRecordName - 1] = {};
    DWORD read = 0;
    const bool ours = ReadFile(file, head, sizeof head, &read, nullptr) && read == sizeof head &&
                      std::memcmp(head, kRecordName, sizeof head) == 0;
    CloseHandle(file);
    return ours;
}

}  // namespace

ANSI_TEXT UpdateRecordPath(const ANSI_TEXT& localStore) { return localStore + "\\update.log"; }
ANSI_TEXT UpdateRecordTemporaryPath(const ANSI_TEXT& localStore, unsigned attempt) {
    // "update.log.tmp", then "update.log.1.tmp" to "update.log.9.tmp".
    char name[] = "\\update.log.0.tmp";
    name[12] = static_cast<char>('0' + attempt % 10);
    return localStore + (attempt == 0 ? "\\update.log.tmp" : name);
}

void UPDATE_RECORD::Begin(const char* mode) {
    // A run has two steps at most, so the frames never crowd out the bound.
    if (steps_.empty()) length_ = kHeadRoom;
    length_ += kStepRoom;
    steps_.emplace_back();
    steps_.back().mode = mode;
}

void UPDATE_RECORD::SetMode(const char* mode) {
    if (!steps_.empty()) steps_.back().mode = mode;
}

void UPDATE_RECORD::HeldBack(const char* word, DWORD error, const UTF8_TEXT& text) {
    if (steps_.empty()) return;
    STEP& step = steps_.back();
    // Bounded like a line, so that a long text cannot push the record past its bound.
    const std::size_t length = EscapedLength(text);
    if (length_ + length > kLargestUpdateRecord) return;
    if (step.heldBack) length_ -= EscapedLength(step.heldBackLine.target);
    length_ += length;
    step.heldBack = true;
    step.heldBackLine = LINE{word, error, text};
}

void UPDATE_RECORD::Add(const char* word, DWORD error, const UTF8_TEXT& target) {
    if (steps_.empty()) return;  // no manifest loaded: nothing to tell
    STEP& step = steps_.back();
    const bool move = std::strcmp(word, "moved") == 0 || std::strcmp(word, "removed") == 0;
    if (std::strcmp(word, "moved") == 0) ++step.moved;
    else if (std::strcmp(word, "removed") == 0) ++step.removed;
    else if (std::strcmp(word, "kept") == 0) ++step.kept;
    else ++step.skipped;
    if (move && step.movesLeftOut) return;
    const std::size_t length = std::strlen(word) + 1 + DecimalLength(error) + 1 + EscapedLength(target) + 1;
    if (move && length_ + length > kLargestListedMoves) {
        // Past that bound the step counts what arrived: those lines go, memory
        // with them, and every line that tells of a file that did not arrive stays.
        std::vector<LINE> rest;
        for (LINE& line : step.lines)
            if (std::strcmp(line.word, "moved") != 0 && std::strcmp(line.word, "removed") != 0)
                rest.push_back(std::move(line));
        step.lines.swap(rest);
        length_ -= step.movesLength;
        step.movesLength = 0;
        step.movesLeftOut = true;
        return;
    }
    if (length_ + length > kLargestUpdateRecord) return;  // counted alone: see the bound
    length_ += length;
    if (move) step.movesLength += length;
    step.lines.push_back(LINE{word, error, target});
}

void UPDATE_RECORD::KeptLost() {
    if (steps_.empty()) return;
    STEP& step = steps_.back();
    for (LINE& line : step.lines)
        if (std::strcmp(line.word, "kept") == 0) line.word = "failed";
    step.skipped += step.kept;
    step.kept = 0;
}

ANSI_TEXT UPDATE_RECORD::Text(bool restartFollowed) const {
    ANSI_TEXT text;
    text.reserve(length_);
    text += kUpdateRecordVersion;
    text += '\n';
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const STEP& step = steps_[i];
        text += "step " + std::to_string(i + 1) + " " + step.mode + "\n";
        for (const LINE& line : step.lines) {
            text += line.word;
            text += ' ';
            text += std::to_string(line.error);
            text += ' ';
            AppendEscaped(text, line.target);
            text += '\n';
        }
        if (step.heldBack) {
            text += "held-back ";
            text += step.heldBackLine.word;
            text += ' ';
            text += std::to_string(step.heldBackLine.error);
            text += ' ';
            AppendEscaped(text, step.heldBackLine.target);
            text += '\n';
        }
        const bool restart = i + 1 < steps_.size() || restartFollowed;
        text += "end moved=" + std::to_string(step.moved) + " removed=" + std::to_string(step.removed) +
                " kept=" + std::to_string(step.kept) +
                " skipped=" + std::to_string(step.skipped) + " restart=" + (restart ? "yes" : "no") + "\n";
    }
    return text;
}

bool WriteUpdateRecord(const ANSI_TEXT& localStore, const UPDATE_RECORD& record, bool restartFollowed) {
    if (!record.Begun()) return false;
    const ANSI_TEXT path = UpdateRecordPath(localStore);
    // A link there would be replaced, not written through; it is left as it is.
    if (IsALink(path)) return false;
    ANSI_TEXT text;
    try {
        text = record.Text(restartFollowed);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A temporary this launcher left is deleted first; anything else at a
    // temporary name is passed over (NEW_FILE).
    NEW_FILE file;
    const bool made = file.Create(kTemporaryNames, [&localStore](unsigned attempt) {
        const ANSI_TEXT temporary = UpdateRecordTemporaryPath(localStore, attempt);
        if (LeftoverAt(temporary)) DeleteFileA(temporary.c_str());
        return temporary;
    });
    if (!made || !file.Write(text.data(), text.size())) return false;
    // A read-only record (copied with the profile from read-only media) would
    // refuse the rename for good. One with other names keeps the attribute and
    // stays (ClearReadOnly): clearing it would change the file under its names outside.
    if (!ClearReadOnly(path)) return false;
    return file.Replace(path);
}
