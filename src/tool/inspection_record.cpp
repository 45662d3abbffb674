/*
 * Reads the record of the last update step into an INSPECTED_RECORD and renders it for the plain
 * and the JSON report. InspectUpdateRecord settles the state first, and both renderers branch on
 * it: the parsed record means something only under READ, so any other state yields a fixed line, a
 * bare state or null. The two small outcome tests split the entries into those printed by their
 * outcome and those printed as skipped.
 */
#include "tool/inspection_record.h"

#include <cstdio>

#include "platform/platform.h"
#include "update/target_path.h"

namespace {

// Quotes and escapes byte by byte without decoding: bytes from 0x80 up pass unchanged, so a UTF-8
// sequence comes out whole.
ANSI_TEXT JsonText(const ANSI_TEXT& text) {
    ANSI_TEXT json = "\"";
    for (const char c : text) {
        // Plain char may be signed: 0xC3 would then be -61, pass the test for below 0x20 and be
        // escaped as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

ANSI_TEXT Number(std::size_t number) { return ANSI_TEXT(std::to_string(number)); }

// Outcomes are compared as the words the record holds. An outcome that is neither of these two is
// taken as the reason an entry was skipped.
bool Kept(const RECORDED_ENTRY& entry) { return entry.outcome == "kept"; }
bool Moved(const RECORDED_ENTRY& entry) { return entry.outcome == "moved"; }

}  // namespace

const char* RecordStateName(RECORD_STATE state) {
    switch (state) {
    case RECORD_STATE::NONE: return "none";
    case RECORD_STATE::LINK: return "link";
    case RECORD_STATE::UNREADABLE: return "unreadable";
    case RECORD_STATE::NOT_A_RECORD: return "not-a-record";
    case RECORD_STATE::READ: return "read";
    }
    return "unknown";
}

// The state moves forward with the steps, so each early return carries the verdict reached so far.
INSPECTED_RECORD InspectUpdateRecord(const ANSI_TEXT& localStore) {
    INSPECTED_RECORD inspected;
    const ANSI_TEXT path = UpdateRecordPath(localStore);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return inspected;
    // The attributes are those of the link itself, whereas the open below would follow it. The
    // test therefore has to come first.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        inspected.state = RECORD_STATE::LINK;
        return inspected;
    }
    // Set ahead of the open, so that a failed open and a failed read both return it.
    inspected.state = RECORD_STATE::UNREADABLE;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return inspected;
    // One byte past the largest record tells a file that is none.
    std::string text(kLargestUpdateRecord + 1, '\0');
    DWORD read = 0;
    const bool ok = ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr) != 0;
    CloseHandle(file);
    if (!ok) return inspected;
    // Cuts the zero padding off, so that the parser sees the file's bytes alone.
    text.resize(read);
    std::optional<READ_UPDATE_RECORD> record;
    // A read that filled the extra byte is never parsed: the record stays empty and the state
    // becomes NOT_A_RECORD. A file of exactly the largest size is still parsed.
    if (read <= kLargestUpdateRecord) record = ParseUpdateRecord(text);
    inspected.state = record ? RECORD_STATE::READ : RECORD_STATE::NOT_A_RECORD;
    if (record) inspected.record = std::move(*record);
    return inspected;
}

ANSI_TEXT PlainRecordReport(const INSPECTED_RECORD& inspected) {
    switch (inspected.state) {
    case RECORD_STATE::NONE: return "last update: none (no record of an update step)\n";
    case RECORD_STATE::LINK: return "last update: the record is a link: not read\n";
    case RECORD_STATE::UNREADABLE: return "last update: the record cannot be read\n";
    case RECORD_STATE::NOT_A_RECORD: return "last update: update.log is not a record of this launcher's\n";
    case RECORD_STATE::READ: break;
    }
    const READ_UPDATE_RECORD& record = inspected.record;
    // The totals are the record's own fields, not counted from the entries, so they can be shown
    // when the entries are left out.
    ANSI_TEXT report = "last update: moved " + Number(record.moved) + ", kept " + Number(record.kept) +
                       " for the next start, skipped " + Number(record.skipped) + "; " +
                       (record.restart ? "a restart followed" : "no restart followed") + "\n";
    if (record.entriesLeftOut) report += "  (the entries are left out: the record gives the counts alone)\n";
    for (const RECORDED_ENTRY& entry : record.entries) {
        // Error 0 adds nothing; error 5 adds " (error 5)".
        const ANSI_TEXT error = entry.error == 0 ? ANSI_TEXT() : " (error " + Number(entry.error) + ")";
        // A kept entry reads "  kept a.txt (error 32)". A skipped one puts its outcome after the
        // target as the reason.
        if (Moved(entry) || Kept(entry)) report += "  " + entry.outcome + " " + entry.target + error + "\n";
        else report += "  skipped " + entry.target + ": " + entry.outcome + error + "\n";
    }
    return report;
}

ANSI_TEXT JsonRecordReport(const INSPECTED_RECORD& inspected) {
    if (inspected.state == RECORD_STATE::NONE) return "null";
    ANSI_TEXT json = ANSI_TEXT("{\"state\": ") + JsonText(RecordStateName(inspected.state));
    if (inspected.state != RECORD_STATE::READ) return json + "}";
    const READ_UPDATE_RECORD& record = inspected.record;
    json += ", \"version\": " + JsonText(record.version) + ", \"moved\": " + Number(record.moved) +
            ", \"kept\": " + Number(record.kept) + ", \"skipped\": " + Number(record.skipped) +
            ", \"restart\": " + (record.restart ? "true" : "false") +
            ", \"entriesLeftOut\": " + (record.entriesLeftOut ? "true" : "false") + ", \"entries\": [";
    for (std::size_t i = 0; i < record.entries.size(); ++i) {
        const RECORDED_ENTRY& entry = record.entries[i];
        // The first entry opens a new line and later ones add the comma before it, so no comma
        // trails the last.
        json += ANSI_TEXT(i == 0 ? "\n" : ",\n") + "    {\"outcome\": " + JsonText(entry.outcome) +
                ", \"error\": " + Number(entry.error) + ", \"target\": " + JsonText(entry.target) + "}";
    }
    // Without entries the bracket closes on the same line, giving "entries": []}.
    return json + (record.entries.empty() ? "]}" : "\n  ]}");
}
