// The record of the update steps of one run of the launcher, "Local Store\update.log":
// what happened to each entry of each manifest, so that the application (at its
// next start) and the people who ship its updates can see why a file did not
// arrive. Its format is part of the on-disk contract (README.md):
//
//   launcher-update-record 3
//   step <n> <mode>                   before each step's lines: 1, then 2 after a restart;
//                                     mode "per-file", "whole", or "none" (no manifest applied)
//   <outcome> <error> <target>        one line per entry, in manifest order
//   held-back <word> <error> <text>   only when the staged update, or a whole one, did not land
//   end moved=<n> removed=<n> kept=<n> skipped=<n> restart=<yes|no>     the step's counts
//
// outcome is "moved", "removed", "kept" (left staged for the next start),
// "failed" (a move or removal that failed for a reason the update itself
// brings), "changed-since-kept" (a kept entry whose staged file was replaced
// since) or the word of the verdict the entry was skipped with (VerdictName).
// error is the system's error number in decimal, 0 where no call failed; a kept
// entry that another program held says 32 (in use), one the user may not
// replace 5 (access denied). The target runs to the line's end, with "%",
// control characters and DEL written as "%" and two upper-case hex digits, so
// no target can end a line or forge one. Lines end in "\n". restart says
// whether the host was started again after the step, so every step but the
// last says yes.
//
// held-back's word says why: "does-not-load" (the manifest did not load; the
// text says where the parser stopped), "another-launcher" (another launcher of
// the application ran its host, so nothing was moved under it), or, for a
// whole update, the outcome of the entry that held it back, with its error and
// target.
//
// Every entry that did not move or was not removed is listed; moved and
// removed ones are listed while the record stays under kLargestListedMoves,
// and past it counted alone. Versions 1 and 2, which the launcher wrote
// before, are read too: 2 without modes, "removed" counts and held-back lines,
// 1 with the lines of one step without its "step" line.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "update/record_text.h"
#include "util/text.h"

// The first line: the format's name and its version; and the versions before.
inline constexpr const char* kUpdateRecordVersion = "launcher-update-record 3";
inline constexpr const char* kUpdateRecordVersion2 = "launcher-update-record 2";
inline constexpr const char* kUpdateRecordVersion1 = "launcher-update-record 1";
// Moved and removed entries are listed while the record stays this short; past
// it a step's moved and removed lines all go and it counts them alone.
inline constexpr std::size_t kLargestListedMoves = 64 * 1024;
// The most a record holds, the lines of entries that did not move included:
// far more than a manifest of real targets brings (40,000 failed entries of
// 100 bytes). Past it a step's further lines are counted alone too.
inline constexpr std::size_t kLargestUpdateRecord = 4 * 1024 * 1024;

// How an update step applied its manifest, for the "step" line.
constexpr char kPerFileMode[] = "per-file";
constexpr char kWholeMode[] = "whole";
constexpr char kNoMode[] = "none";


// The record's path, and the temporary ones it is written under first:
// "update.log.tmp", then "update.log.<attempt>.tmp" while a name is taken.
ANSI_TEXT UpdateRecordPath(const ANSI_TEXT& localStore);
ANSI_TEXT UpdateRecordTemporaryPath(const ANSI_TEXT& localStore, unsigned attempt = 0);

// The record of a run's update steps, built as each step goes, in memory
// bounded by kLargestUpdateRecord whatever the number of entries.
class UPDATE_RECORD {
public:
    // A step has begun (mode: kPerFileMode, kWholeMode or kNoMode, living as
    // long as the record): the entries that follow are its own, after those of
    // the steps before, and the record is to be written.
    void Begin(const char* mode = kPerFileMode);
    void SetMode(const char* mode);
    bool Begun() const { return !steps_.empty(); }
    std::size_t Steps() const { return steps_.size(); }

    void Moved(const UTF8_TEXT& target) { Add("moved", ERROR_SUCCESS, target); }
    void Removed(const UTF8_TEXT& target) { Add("removed", ERROR_SUCCESS, target); }
    void Kept(DWORD error, const UTF8_TEXT& target) { Add("kept", error, target); }
    // word: a verdict's (VerdictName) or "failed"; word lives as long as the record.
    void Skipped(const char* word, DWORD error, const UTF8_TEXT& target) { Add(word, error, target); }
    // The kept entries of this step could not be kept after all (the manifest
    // listing them was not written): they are recorded as failed, with the error
    // each had.
    void KeptLost();
    // The staged update, or a whole one, did not land this step, and why (see
    // the format above); word lives as long as the record. The last one given counts.
    void HeldBack(const char* word, DWORD error, const UTF8_TEXT& text);

    // Of this step.
    std::size_t MovedCount() const { return Begun() ? steps_.back().moved : 0; }
    std::size_t RemovedCount() const { return Begun() ? steps_.back().removed : 0; }
    std::size_t KeptCount() const { return Begun() ? steps_.back().kept : 0; }
    std::size_t SkippedCount() const { return Begun() ? steps_.back().skipped : 0; }

    // The whole record, each step with its closing line. restartFollowed is the
    // last step's: a step after it ran only because the host started again.
    ANSI_TEXT Text(bool restartFollowed) const;

private:
    struct LINE {
        const char* word;
        DWORD error;
        UTF8_TEXT target;
    };
    struct STEP {
        const char* mode = kPerFileMode;
        std::vector<LINE> lines;
        std::size_t movesLength = 0;  // of the moved and removed lines as written
        bool movesLeftOut = false;    // those lines went, past kLargestListedMoves
        std::size_t moved = 0, removed = 0, kept = 0, skipped = 0;
        bool heldBack = false;
        LINE heldBackLine{nullptr, 0, UTF8_TEXT()};
    };
    void Add(const char* word, DWORD error, const UTF8_TEXT& target);

    std::vector<STEP> steps_;
    std::size_t length_ = 0;  // of the whole text, at most
};

// Writes a record that has begun into localStore, replacing the last one: into
// a temporary made new (UpdateRecordTemporaryPath, or the next free name beside
// it when something stands there), flushed, then renamed over it. Nothing is
// written through a link or a file that stands; a leftover temporary of this
// launcher's own (a plain file of one name that begins with the record's name)
// is deleted first. False when the record was not written (memory for its
// text lacking too: it never raises); the last one then stays.
bool WriteUpdateRecord(const ANSI_TEXT& localStore, const UPDATE_RECORD& record, bool restartFollowed);

// A record as read back: for launcher-tool inspect, and for the application.
struct RECORDED_ENTRY {
    ANSI_TEXT outcome;
    DWORD error = 0;
    UTF8_TEXT target;      // escapes undone
    std::size_t step = 1;  // the step it belongs to, from 1
};
struct RECORDED_STEP {
    ANSI_TEXT mode;  // "per-file", "whole" or "none"; "per-file" in versions 1 and 2
    std::size_t moved = 0, removed = 0, kept = 0, skipped = 0;
    bool restart = false;
    // Why the staged update, or a whole one, did not land; empty word when it did.
    ANSI_TEXT heldBackWord;
    UTF8_TEXT heldBackText;  // a target, or the parser's words
    DWORD heldBackError = 0;
    bool entriesLeftOut = false;  // the counts name entries that are not listed
};
struct READ_UPDATE_RECORD {
    ANSI_TEXT version;  // the first line
    std::vector<RECORDED_STEP> steps;     // one for version 1
    std::vector<RECORDED_ENTRY> entries;  // every step's, in order
    // The run's: moved and skipped in every step, kept by the last (what stays
    // staged), restart after any step, entries left out of any step.
    std::size_t moved = 0, removed = 0, kept = 0, skipped = 0;
    bool restart = false;
    bool entriesLeftOut = false;
};
// The record in text, or nothing when it is not one exactly as the launcher
// writes it: a first line of another format, a byte below 0x20 but the line
// feeds or DEL anywhere, a line out of form, an outcome word the launcher does
// not write, an escape it would not write, a step whose lines and counts
// disagree, a step but the last without a restart, more steps than a run
// makes, no closing line, or more bytes than kLargestUpdateRecord.
std::optional<READ_UPDATE_RECORD> ParseUpdateRecord(std::string_view text);

// The short name of a system error number the step records ("access denied"
// for 5, "in use" for 32); nullptr for 0 and for a number it does not know.
const char* SystemErrorName(DWORD error);
