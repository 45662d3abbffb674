// The record of the last update step, "Local Store\update.log": what happened
// to each entry of the manifest, so that the application (at its next start) and
// the people who ship its updates can see why a file did not arrive. Its format
// is part of the on-disk contract (README.md):
//
//   launcher-update-record 1
//   <outcome> <error> <target>        one line per entry, in manifest order
//   end moved=<n> kept=<n> skipped=<n> restart=<yes|no>
//
// outcome is "moved", "kept" (left staged for the next start), "failed" (a move
// that failed for a reason the update itself brings), "changed-since-kept" (a
// kept entry whose staged file was replaced since) or the word of the verdict
// the entry was skipped with (VerdictName). error is the system's error number
// in decimal, 0 where no call failed. The target runs to the line's end, with
// "%", control characters and DEL written as "%" and two hex digits, so no
// target can end a line or forge one. Lines end in "\n".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "util/text.h"

// The first line: the format's name and its version.
inline constexpr const char* kUpdateRecordVersion = "launcher-update-record 1";
// The most a record holds. When the entry lines would make it longer, they are
// all left out and the record gives the counts alone.
inline constexpr std::size_t kLargestUpdateRecord = 64 * 1024;

// The record's path and the temporary one it is written under first.
ANSI_TEXT UpdateRecordPath(const ANSI_TEXT& localStore);
ANSI_TEXT UpdateRecordTemporaryPath(const ANSI_TEXT& localStore);

// The record of one update step, built as the step goes, in memory bounded by
// kLargestUpdateRecord whatever the number of entries.
class UPDATE_RECORD {
public:
    // The step has loaded a manifest: this step's record is to be written.
    void Begin();
    bool Begun() const { return begun_; }

    void Moved(const ANSI_TEXT& target) { Add("moved", ERROR_SUCCESS, target); }
    void Kept(DWORD error, const ANSI_TEXT& target) { Add("kept", error, target); }
    // word: a verdict's (VerdictName) or "failed"; word lives as long as the record.
    void Skipped(const char* word, DWORD error, const ANSI_TEXT& target) { Add(word, error, target); }
    // The kept entries could not be kept after all (the manifest listing them was
    // not written): they are recorded as failed, with the error each had.
    void KeptLost();

    std::size_t MovedCount() const { return moved_; }
    std::size_t KeptCount() const { return kept_; }
    std::size_t SkippedCount() const { return skipped_; }

    // The whole record, with its closing line.
    ANSI_TEXT Text(bool restartFollowed) const;

private:
    struct LINE {
        const char* word;
        DWORD error;
        ANSI_TEXT target;
    };
    void Add(const char* word, DWORD error, const ANSI_TEXT& target);

    bool begun_ = false;
    std::vector<LINE> lines_;
    std::size_t linesLength_ = 0;  // of lines_ as written
    bool linesLeftOut_ = false;
    std::size_t moved_ = 0, kept_ = 0, skipped_ = 0;
};

// Writes the record of a step that has begun into localStore, replacing the
// last one: under the temporary name, then renamed over it. Nothing is written
// through a link at either name, nor over a file at the temporary name that
// this launcher did not write (one that does not begin with the version's
// name). False when the record was not written (memory for its text lacking
// too: it never raises); the last one then stays.
bool WriteUpdateRecord(const ANSI_TEXT& localStore, const UPDATE_RECORD& record, bool restartFollowed);

// A record as read back: for launcher-tool inspect, and for the application.
struct RECORDED_ENTRY {
    ANSI_TEXT outcome;
    DWORD error = 0;
    ANSI_TEXT target;  // escapes undone
};
struct READ_UPDATE_RECORD {
    ANSI_TEXT version;  // the first line
    std::vector<RECORDED_ENTRY> entries;
    std::size_t moved = 0, kept = 0, skipped = 0;
    bool restart = false;
    bool entriesLeftOut = false;  // the counts name more entries than are listed
};
// The record in text, or nothing when it is not one (a first line of another
// format, a line out of form, no closing line).
std::optional<READ_UPDATE_RECORD> ParseUpdateRecord(std::string_view text);
