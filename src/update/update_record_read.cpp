// Reading a record back: for launcher-tool inspect and the tests; the launcher
// itself only writes records, so this stays out of its build.
#include <cstdint>
#include <cstring>
#include <string>

#include "update/staged_entry.h"
#include "update/update_record.h"

namespace {

// The words the launcher writes as an entry's outcome.
bool KnownOutcome(std::string_view word) {
    if (word == "moved" || word == "removed" || word == "kept" || word == "failed" || word == "changed-since-kept")
        return true;
    // Every verdict but MOVE, which follows it first; the verdicts run on without gaps.
    for (int verdict = static_cast<int>(ENTRY_VERDICT::MOVE) + 1;; ++verdict) {
        const char* name = VerdictName(static_cast<ENTRY_VERDICT>(verdict));
        if (std::strcmp(name, "unknown") == 0) return false;
        if (word == name) return true;
    }
}

// "<word> <error> <text>", the text's escapes undone.
bool ReadWordLine(std::string_view line, ANSI_TEXT& word, DWORD& error, std::string& text) {
    const std::size_t firstBlank = line.find(' ');
    if (firstBlank == std::string_view::npos) return false;
    const std::size_t secondBlank = line.find(' ', firstBlank + 1);
    if (secondBlank == std::string_view::npos) return false;
    const std::optional<unsigned long long> number = DecimalOf(line.substr(firstBlank + 1, secondBlank - firstBlank - 1));
    if (!number || *number > 0xFFFFFFFFull) return false;
    word = ANSI_TEXT(line.substr(0, firstBlank));
    error = static_cast<DWORD>(*number);
    return Unescape(line.substr(secondBlank + 1), text);
}

// "<outcome> <error> <target>". What arrived arrived without an error.
bool ReadEntry(std::string_view line, RECORDED_ENTRY& entry) {
    if (!ReadWordLine(line, entry.outcome, entry.error, entry.target) || !KnownOutcome(entry.outcome)) return false;
    return entry.error == 0 || (entry.outcome != "moved" && entry.outcome != "removed");
}

// "held-back <word> <error> <text>": the words the launcher gives there.
bool ReadHeldBack(std::string_view line, RECORDED_STEP& step) {
    const std::string_view head = "held-back ";
    if (line.rfind(head, 0) != 0) return false;
    if (!ReadWordLine(line.substr(head.size()), step.heldBackWord, step.heldBackError, step.heldBackText))
        return false;
    const ANSI_TEXT& word = step.heldBackWord;
    if (word == "does-not-load" || word == "another-launcher") return step.heldBackError == 0;
    return word != "moved" && word != "removed" && KnownOutcome(word);
}

// "end moved=<n> removed=<n> kept=<n> skipped=<n> restart=<yes|no>", exactly;
// before version 3 without "removed=".
bool ReadClosing(std::string_view line, RECORDED_STEP& step, bool third) {
    if (line.rfind("end ", 0) != 0) return false;
    std::string_view rest = line.substr(4);
    std::size_t* const counts[] = {&step.moved, &step.removed, &step.kept, &step.skipped};
    const char* const names[] = {"moved=", "removed=", "kept=", "skipped="};
    for (int i = 0; i < 4; ++i) {
        if (i == 1 && !third) continue;
        const std::size_t blank = rest.find(' ');
        if (rest.rfind(names[i], 0) != 0 || blank == std::string_view::npos) return false;
        const std::optional<unsigned long long> count =
            DecimalOf(rest.substr(std::strlen(names[i]), blank - std::strlen(names[i])));
        if (!count || *count > SIZE_MAX) return false;
        *counts[i] = static_cast<std::size_t>(*count);
        rest = rest.substr(blank + 1);
    }
    if (rest != "restart=yes" && rest != "restart=no") return false;
    step.restart = rest == "restart=yes";
    return true;
}

// Whether a step's listed entries are the ones its counts name, by outcome.
// Before version 3: every one, or none at all (the counts alone, past the
// bound). From version 3: every one, but that moved and removed lines may all
// be left out (past kLargestListedMoves), and any further lines past
// kLargestUpdateRecord, which the caller checks. leftOut: some were.
bool CountsAgree(const RECORDED_STEP& step, const RECORDED_ENTRY* first, const RECORDED_ENTRY* last, bool third,
                 bool full, bool& leftOut) {
    std::size_t moved = 0, removed = 0, kept = 0, skipped = 0;
    for (const RECORDED_ENTRY* entry = first; entry != last; ++entry) {
        if (entry->outcome == "moved") ++moved;
        else if (entry->outcome == "removed") ++removed;
        else if (entry->outcome == "kept") ++kept;
        else ++skipped;
    }
    const bool all = moved == step.moved && removed == step.removed && kept == step.kept && skipped == step.skipped;
    leftOut = !all;
    if (!third) return all || first == last;
    const bool movesLeftOut = moved == 0 && removed == 0;
    return all || (movesLeftOut && kept == step.kept && skipped == step.skipped) ||
           (full && moved <= step.moved && removed <= step.removed && kept <= step.kept && skipped <= step.skipped);
}

}  // namespace

std::optional<READ_UPDATE_RECORD> ParseUpdateRecord(std::string_view text) {
    // No byte of a record is a control character but its line feeds, nor DEL:
    // the targets carry theirs escaped.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) return std::nullopt;
    }
    if (text.empty() || text.back() != '\n') return std::nullopt;  // every line ends
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (text.size() > kLargestUpdateRecord) return std::nullopt;
    READ_UPDATE_RECORD record;
    const bool third = lines[0] == kUpdateRecordVersion;
    const bool second = third || lines[0] == kUpdateRecordVersion2;
    if (!second && lines[0] != kUpdateRecordVersion1) return std::nullopt;
    record.version = ANSI_TEXT(lines[0]);
    for (std::size_t i = 1; i < lines.size();) {
        // Version 1 holds one step, without its "step" line; a run makes two at most.
        if ((!second && !record.steps.empty()) || record.steps.size() == 2) return std::nullopt;
        RECORDED_STEP step;
        step.mode = kPerFileMode;
        if (second) {
            const std::string stepLine = "step " + std::to_string(record.steps.size() + 1);
            const std::string_view line = lines[i++];
            if (!third && line != stepLine) return std::nullopt;
            if (third) {
                if (line.rfind(stepLine + " ", 0) != 0) return std::nullopt;
                step.mode = ANSI_TEXT(line.substr(stepLine.size() + 1));
                if (step.mode != kPerFileMode && step.mode != kWholeMode && step.mode != kNoMode) return std::nullopt;
            }
        }
        // A step follows another only when the host was started again.
        if (!record.steps.empty() && !record.steps.back().restart) return std::nullopt;
        const std::size_t firstEntry = record.entries.size();
        for (; i < lines.size() && lines[i].rfind("end ", 0) != 0 && lines[i].rfind("held-back ", 0) != 0; ++i) {
            RECORDED_ENTRY entry;
            if (!ReadEntry(lines[i], entry)) return std::nullopt;
            entry.step = record.steps.size() + 1;
            record.entries.push_back(std::move(entry));
        }
        if (third && i < lines.size() && lines[i].rfind("held-back ", 0) == 0 && !ReadHeldBack(lines[i++], step))
            return std::nullopt;
        if (i == lines.size() || !ReadClosing(lines[i++], step, third)) return std::nullopt;
        // Nothing was applied without a manifest, and a step without one lists nothing.
        if (step.mode == kNoMode && (firstEntry != record.entries.size() || step.moved + step.removed + step.kept +
                                                                                   step.skipped > 0))
            return std::nullopt;
        const RECORDED_ENTRY* entries = record.entries.data();
        // Only a record near its largest leaves out lines of entries that did not arrive.
        const bool full = text.size() > kLargestUpdateRecord / 2;
        if (!CountsAgree(step, entries + firstEntry, entries + record.entries.size(), third, full, step.entriesLeftOut))
            return std::nullopt;
        record.steps.push_back(step);
    }
    if (record.steps.empty()) return std::nullopt;
    // The second step is the last a run makes: no host starts after it.
    if (record.steps.size() == 2 && record.steps.back().restart) return std::nullopt;
    for (const RECORDED_STEP& step : record.steps) {
        record.moved += step.moved;
        record.removed += step.removed;
        record.skipped += step.skipped;
        record.restart = record.restart || step.restart;
        record.entriesLeftOut = record.entriesLeftOut || step.entriesLeftOut;
    }
    record.kept = record.steps.back().kept;
    return record;
}

const char* SystemErrorName(DWORD error) {
    switch (error) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 5: return "access denied";
    case 8: return "not enough memory";
    case 14: return "out of memory";
    case 17: return "another volume";
    case 19: return "write-protected";
    case 21: return "device not ready";
    case 32: return "in use";
    case 33: return "locked";
    case 39: return "disk full";
    case 80: return "file exists";
    case 87: return "invalid parameter";
    case 112: return "disk full";
    case 123: return "invalid name";
    case 145: return "folder not empty";
    case 161: return "bad path";
    case 183: return "already exists";
    case 206: return "name or path too long";
    case 267: return "not a folder";
    case 1224: return "mapped into memory";
    case 1314: return "privilege not held";
    case 1920: return "file cannot be accessed";
    case 1921: return "name cannot be resolved";
    }
    return nullptr;
}
