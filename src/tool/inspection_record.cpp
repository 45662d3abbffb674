#include "tool/inspection_record.h"

#include "platform/platform.h"
#include "tool/tool_text.h"
#include "update/target_path.h"

namespace {

bool Kept(const RECORDED_ENTRY& entry) { return entry.outcome == "kept"; }
bool Moved(const RECORDED_ENTRY& entry) { return entry.outcome == "moved" || entry.outcome == "removed"; }

ANSI_TEXT Counts(std::size_t moved, std::size_t removed, std::size_t kept, std::size_t skipped, const char* keptFor) {
    return "moved " + Number(moved) + ", removed " + Number(removed) + ", kept " + Number(kept) + keptFor +
           ", skipped " + Number(skipped);
}

// Why a step's update did not land, as the record says.
ANSI_TEXT HeldBackLine(const char* indent, const RECORDED_STEP& step) {
    if (step.heldBackWord.empty()) return ANSI_TEXT();
    ANSI_TEXT line = ANSI_TEXT(indent) + "held back: ";
    if (step.heldBackWord == "does-not-load") line += "the manifest does not load: " + Printable(step.heldBackText);
    else if (step.heldBackWord == "another-launcher")
        line += "another launcher of the application ran its host, so nothing was moved under it";
    else
        line += Printable(step.heldBackText) + ": " + step.heldBackWord +
                (step.heldBackError != 0 ? ", " + ErrorText(step.heldBackError) : ANSI_TEXT());
    return line + "\n";
}

const char* Restart(bool restart) { return restart ? "a restart followed" : "no restart followed"; }

// One line, the target as the report prints every name: its control characters
// and bytes that are no UTF-8 as \xNN.
ANSI_TEXT EntryLine(const char* indent, const RECORDED_ENTRY& entry) {
    ANSI_TEXT line = ANSI_TEXT(indent) + (Moved(entry) || Kept(entry) ? entry.outcome + " " + Printable(entry.target)
                                                                      : "skipped " + Printable(entry.target) + ": " +
                                                                            entry.outcome);
    if (entry.error != 0) line += (Moved(entry) || Kept(entry) ? ": " : ", ") + ErrorText(entry.error);
    return line + "\n";
}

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

ANSI_TEXT ErrorText(DWORD error) {
    const char* name = SystemErrorName(error);
    return "error " + Number(error) + (name ? " (" + ANSI_TEXT(name) + ")" : ANSI_TEXT());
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
    const bool oneStep = record.steps.size() == 1;
    ANSI_TEXT report = "last update: " + Counts(record.moved, record.removed, record.kept, record.skipped, " for the next start") +
                       (oneStep ? "" : ", in " + Number(record.steps.size()) + " steps") + "; " +
                       Restart(record.restart) + "\n";
    std::size_t entry = 0;
    for (std::size_t i = 0; i < record.steps.size(); ++i) {
        const RECORDED_STEP& step = record.steps[i];
        if (!oneStep)
            report += "  step " + Number(i + 1) + " (" + step.mode + "): " +
                      Counts(step.moved, step.removed, step.kept, step.skipped, "") + "; " + Restart(step.restart) + "\n";
        const char* indent = oneStep ? "  " : "    ";
        if (step.entriesLeftOut)
            report += ANSI_TEXT(indent) + "(the entries are left out: the record gives the counts alone)\n";
        for (; entry < record.entries.size() && record.entries[entry].step == i + 1; ++entry)
            report += EntryLine(indent, record.entries[entry]);
        report += HeldBackLine(indent, step);
    }
    return report;
}
