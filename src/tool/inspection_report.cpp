#include "tool/inspection_report.h"

#include <cstdio>
#include <iterator>

#include "names/windows_names.h"
#include "tool/tool_text.h"
#include "update/file_move.h"

namespace {

// The words in brackets after the marker's name in the plain report. They tell apart the cases
// that end in no restart by what happens to the file: absent, left alone, or read and deleted.
const char* MarkerReason(MARKER_VERDICT verdict) {
    switch (verdict) {
    case MARKER_VERDICT::NONE: return "no marker, no restart";
    case MARKER_VERDICT::LINK: return "a link, neither read nor deleted; no restart";
    case MARKER_VERDICT::UNREADABLE: return "cannot be opened, left alone; no restart";
    case MARKER_VERDICT::RESTART: return "exactly \"1\": read, deleted, asks for a restart";
    case MARKER_VERDICT::NO_RESTART: return "not exactly \"1\": read and deleted; no restart";
    }
    // Reached only by a value outside the enumerators; the other reason functions end the same
    // way.
    return "unknown";
}

// NO_USER_STORAGE is also the default of INSPECTION::manifest, so its text has to fit both ways
// Inspect stops before the staging folder: unusable storage and a Local Store that is a link.
const char* ManifestReason(MANIFEST_VERDICT verdict) {
    switch (verdict) {
    case MANIFEST_VERDICT::NO_USER_STORAGE: return "nothing read, moved or deleted";
    case MANIFEST_VERDICT::THROUGH_A_LINK: return "the staging folder or the manifest is a link: nothing read, no restart";
    case MANIFEST_VERDICT::NONE: return "no manifest: nothing moved, no restart";
    case MANIFEST_VERDICT::DOES_NOT_LOAD: return "the manifest does not load: nothing moved, the staging folder stays, no restart";
    case MANIFEST_VERDICT::LOADS:
        return "the entries below, in order; then the staging folder is removed, but for the files kept for the next start";
    }
    return "unknown";
}

const char* StorageReason(STORAGE_VERDICT verdict) {
    switch (verdict) {
    case STORAGE_VERDICT::USABLE: return "";
    case STORAGE_VERDICT::NO_APPDATA: return "AppData is not set: one launch, nothing read, deleted or applied";
    case STORAGE_VERDICT::ID_NOT_A_NAME:
        return "the id is not one plain name: one launch, nothing read, deleted or applied";
    case STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME:
        return "Windows reads the id as another name (a trailing dot or blank, a control character, a device's name): "
               "one launch, nothing read, deleted or applied";
    case STORAGE_VERDICT::ID_OUTSIDE_THE_CODE_PAGE:
        return "the ANSI code page (not UTF-8) lacks a character of the id, or it is no UTF-8, so no folder is its: "
               "one launch, nothing read, deleted or applied";
    case STORAGE_VERDICT::ID_FOLDER_NAME_UNUSABLE:
        return "the ANSI code page lacks a character of the id and its folder has no short name the page holds: "
               "the launcher says that the folder's name cannot be used on this system, and starts nothing";
    }
    return "unknown";
}

const char* HostReason(HOST_VERDICT verdict) {
    switch (verdict) {
    case HOST_VERDICT::STARTS: return "started by its path, with no arguments, in the launcher's working folder";
    case HOST_VERDICT::STARTS_BY_SHORT_NAME:
        // Ends without the short form itself, which HostLine appends after a colon.
        return "its path is too long to start by, so it is started by its short form";
    case HOST_VERDICT::MISSING: return "nothing there: the launcher starts nothing and exits 0 without a word";
    case HOST_VERDICT::A_FOLDER: return "a folder there: the launcher starts nothing and exits 0 without a word";
    case HOST_VERDICT::TOO_LONG:
        return "the path is longer than a program can be started by, and the volume gives it no short form that is "
               "shorter: the launcher starts nothing and exits 0 without a word";
    case HOST_VERDICT::NOT_EXECUTABLE:
        return "a file without execute permission: the launcher starts nothing and exits 0 without a word";
    }
    return "unknown";
}

// Builds "host: verdict path (reason)". A host started by its short form reads "(N characters,
// above LIMIT; reason: short path)".
ANSI_TEXT HostLine(const INSPECTED_HOST& host) {
    ANSI_TEXT line = ANSI_TEXT("host: ") + HostVerdictName(host.verdict) + " " + Printable(UserPath(host.path)) + " (";
    // The length is given only for the verdicts that turn on it. It is measured on the launcher
    // form, as InspectHost compares it, and not on the path printed before it.
    if (host.verdict == HOST_VERDICT::TOO_LONG || host.verdict == HOST_VERDICT::STARTS_BY_SHORT_NAME)
        line += Number(host.path.size()) + " characters, above " + Number(kLongestShortPath) + "; ";
    line += HostReason(host.verdict);
    // Tested apart from the verdict: InspectHost fills shortPath before it looks at the disk, so a
    // host that is missing under a long path shows the short form that was tried.
    if (!host.shortPath.empty()) line += ": " + Printable(UserPath(host.shortPath));
    return line + ")\n";
}

// What the step gives a file another program holds: each delay, their sum, and the step's bound.
ANSI_TEXT RetryText() {
    ANSI_TEXT delays;
    DWORD sum = 0;
    for (std::size_t i = 0; i < std::size(MOVE_PATIENCE::kDelays); ++i) {
        const bool last = i + 1 == std::size(MOVE_PATIENCE::kDelays);
        delays += (i == 0 ? "" : last ? " and " : ", ") + Number(MOVE_PATIENCE::kDelays[i]);
        sum += MOVE_PATIENCE::kDelays[i];
    }
    return "the launcher retries it after " + delays + " ms (" + Number(sum / 1000) + "." + Number(sum % 1000 / 100) +
           " s for this file; the whole update step waits " + Number(MOVE_PATIENCE::kStepBound / 1000) +
           " s at most)";
}

ANSI_TEXT EntryLine(const INSPECTED_ENTRY& entry) {
    if (entry.removal) {
        const ANSI_TEXT target = Printable(entry.target);
        if (entry.verdict != ENTRY_VERDICT::MOVE)
            return "  skip remove " + target + ": " + VerdictName(entry.verdict) + " (" + VerdictReason(entry.verdict) +
                   ")\n";
        ANSI_TEXT line = "  remove " + target + " (" + Printable(UserPath(entry.destination)) + ")";
        if (entry.inUse) line += " (in use: " + RetryText() + ", then keeps it for the next start)";
        if (entry.notWritable) line += " (not-writable: this user may not remove it: kept for the next start)";
        return line + "\n";
    }
    const ANSI_TEXT target = Printable(entry.target);
    // A path the system cannot take: how long it is, against which limit.
    ANSI_TEXT length;
    if (entry.verdict == ENTRY_VERDICT::TOO_LONG)
        length = "; the path has " + Number(entry.pathLength) + " bytes, the limit is " + Number(kLongestPath);
    if (entry.verdict == ENTRY_VERDICT::BEYOND_THE_PATH_LIMIT)
        length = "; the path has " + Number(entry.pathLength) + " bytes, above the " + Number(kLongestShortPath) +
                 " the ANSI calls take with long paths off, or a name above " + Number(kLongestName);
    if (entry.verdict != ENTRY_VERDICT::MOVE)
        return "  skip " + target + ": " + VerdictName(entry.verdict) + " (" + VerdictReason(entry.verdict) + length +
               (entry.makesFolders ? "; its folders are still made" : "") + ")\n";
    ANSI_TEXT line = "  move " + target + " -> " + Printable(UserPath(entry.destination));
    if (entry.makesFolders) line += " (making its folders)";
    if (entry.readOnly) line += " (read-only: the launcher clears the attribute and replaces it)";
    if (entry.inUse) line += " (in use: " + RetryText() + ", then keeps it staged for the next start)";
    if (entry.notWritable)
        line += entry.makesFolders ? " (not-writable: this user may not make its folders: the move fails, and the "
                                     "staged file goes with the staging folder)"
                                   : " (not-writable: this user may not replace it: the launcher keeps it staged "
                                     "for the next start, when a user with the right runs it)";
    return line + "\n";
}

// "name": text, and "nameBytes": its bytes in hex when it is not UTF-8.
ANSI_TEXT JsonField(const char* name, std::string_view text) {
    ANSI_TEXT field = "\"" + ANSI_TEXT(name) + "\": " + JsonString(text);
    if (!IsUtf8(text)) field += ", \"" + ANSI_TEXT(name) + "Bytes\": " + Hex(text);
    return field;
}

const char* JsonBool(bool value) { return value ? "true" : "false"; }

// The value of "lastUpdate": null when there is no record. Its targets are
// given as the manifest's are (JsonField), its counts the run's, then each step's.
ANSI_TEXT JsonRecordReport(const INSPECTED_RECORD& inspected) {
    if (inspected.state == RECORD_STATE::NONE) return "null";
    ANSI_TEXT json = ANSI_TEXT("{\"state\": ") + JsonString(RecordStateName(inspected.state));
    if (inspected.state != RECORD_STATE::READ) return json + "}";
    const READ_UPDATE_RECORD& record = inspected.record;
    json += ", \"version\": " + JsonString(record.version) + ", \"moved\": " + Number(record.moved) +
            ", \"removed\": " + Number(record.removed) + ", \"kept\": " + Number(record.kept) + ", \"skipped\": " + Number(record.skipped) +
            ", \"restart\": " + JsonBool(record.restart) + ", \"entriesLeftOut\": " + JsonBool(record.entriesLeftOut) +
            ", \"steps\": [";
    for (std::size_t i = 0; i < record.steps.size(); ++i) {
        const RECORDED_STEP& step = record.steps[i];
        json += ANSI_TEXT(i == 0 ? "" : ", ") + "{\"mode\": " + JsonString(step.mode) + ", \"moved\": " +
                Number(step.moved) + ", \"removed\": " + Number(step.removed) + ", \"kept\": " + Number(step.kept) +
                ", \"skipped\": " + Number(step.skipped) + ", \"restart\": " + JsonBool(step.restart) +
                ", \"entriesLeftOut\": " + JsonBool(step.entriesLeftOut) + ", \"heldBack\": " +
                (step.heldBackWord.empty()
                     ? ANSI_TEXT("null")
                     : "{\"word\": " + JsonString(step.heldBackWord) + ", \"error\": " + Number(step.heldBackError) +
                           ", " + JsonField("text", step.heldBackText) + "}") +
                "}";
    }
    json += "], \"entries\": [";
    for (std::size_t i = 0; i < record.entries.size(); ++i) {
        const RECORDED_ENTRY& entry = record.entries[i];
        const char* errorName = SystemErrorName(entry.error);
        json += ANSI_TEXT(i == 0 ? "\n" : ",\n") + "    {\"step\": " + Number(entry.step) +
                ", \"outcome\": " + JsonString(entry.outcome) + ", \"error\": " + Number(entry.error) +
                ", \"errorName\": " + (errorName ? JsonString(errorName) : ANSI_TEXT("null")) + ", " +
                JsonField("target", entry.target) + "}";
    }
    return json + (record.entries.empty() ? "]}" : "\n  ]}");
}

}  // namespace

ANSI_TEXT PlainReport(const INSPECTION& inspection) {
    ANSI_TEXT report = "install folder: " + Printable(UserPath(inspection.installFolder)) + "\n";
    if (!inspection.descriptorLoads)
        return report + "descriptor: does not load (" + inspection.descriptorWhy +
               "): the launcher shows \"Corrupt application.\" and exits\n";
    report += "application id: " + Printable(inspection.applicationId) + "\n";
    report += HostLine(inspection.host);
    if (inspection.storage.verdict == STORAGE_VERDICT::USABLE)
        report += "per-user folder: " + Printable(UserPath(inspection.storage.applicationDataFolder)) + "\n";
    else
        report += ANSI_TEXT("per-user folder: none, ") + StorageVerdictName(inspection.storage.verdict) + " (" +
                  StorageReason(inspection.storage.verdict) + ")\n";
    report += "fonts: " + Number(inspection.fonts.size());
    if (inspection.fontsFolderTooLong)
        report += " (the fonts folder's pattern has " + Number(inspection.fontsPatternLength) +
                  " characters, above the " + Number(kLongestShortPath) +
                  " the system lists without long paths: the launcher registers none)";
    report += "\n";
    for (const ANSI_TEXT& font : inspection.fonts) report += "  font " + Printable(UserPath(font)) + "\n";
    if (inspection.storage.verdict == STORAGE_VERDICT::USABLE) {
        if (inspection.localStoreIsALink)
            report += "Local Store: a link: nothing read, moved or deleted, no restart\n";
        else
            report += ANSI_TEXT("restart marker: ") + MarkerVerdictName(inspection.marker) + " (" +
                      MarkerReason(inspection.marker) + ")\n";
        if (!inspection.localStoreIsALink) report += PlainRecordReport(inspection.lastUpdate);
    }
    report += ANSI_TEXT("update: ") + ManifestVerdictName(inspection.manifest) + " (" +
              (inspection.manifestWhy.empty() ? ANSI_TEXT() : inspection.manifestWhy + "; ") +
              ManifestReason(inspection.manifest) + ")\n";
    if (inspection.manifest == MANIFEST_VERDICT::LOADS)
        report += inspection.whole ? "mode: whole (every entry arrives, or none does and the update stays staged)\n"
                                   : "mode: per-file (each entry is applied on its own)\n";
    for (const INSPECTED_ENTRY& entry : inspection.entries) report += EntryLine(entry);
    if (inspection.heldBackBy >= 0) {
        const INSPECTED_ENTRY& by = inspection.entries[static_cast<std::size_t>(inspection.heldBackBy)];
        report += "held back: " + Printable(by.target) + " (" +
                  (by.inUse ? ANSI_TEXT("in use") : by.notWritable ? ANSI_TEXT("not-writable") : ANSI_TEXT(VerdictName(by.verdict))) +
                  "): nothing of the whole update arrives, and it stays staged for the next start\n";
    }
    return report + "second launch: " + (inspection.secondLaunch ? "yes" : "no") + "\n";
}

ANSI_TEXT JsonReport(const INSPECTION& inspection) {
    ANSI_TEXT json = "{\n  " + JsonField("install", UserPath(inspection.installFolder)) +
                     ",\n  \"descriptorLoads\": " + JsonBool(inspection.descriptorLoads);
    if (!inspection.descriptorLoads) json += ",\n  \"descriptorReason\": " + JsonString(inspection.descriptorWhy);
    if (inspection.descriptorLoads) {
        const bool usable = inspection.storage.verdict == STORAGE_VERDICT::USABLE;
        json += ",\n  " + JsonField("applicationId", inspection.applicationId) +
                ",\n  \"host\": " + JsonString(HostVerdictName(inspection.host.verdict)) + ",\n  " +
                JsonField("hostPath", UserPath(inspection.host.path)) + ",\n  \"hostShortPath\": " +
                (inspection.host.shortPath.empty() ? ANSI_TEXT("null") : JsonString(UserPath(inspection.host.shortPath))) +
                ",\n  \"perUserStorage\": " + JsonString(StorageVerdictName(inspection.storage.verdict)) + ",\n  " +
                (usable ? JsonField("perUserFolder", UserPath(inspection.storage.applicationDataFolder))
                        : ANSI_TEXT("\"perUserFolder\": null")) +
                ",\n  \"localStoreIsALink\": " + JsonBool(inspection.localStoreIsALink) +
                ",\n  \"fontsFolderTooLong\": " + JsonBool(inspection.fontsFolderTooLong) + ",\n  \"fonts\": [";
        bool allText = true;
        for (std::size_t i = 0; i < inspection.fonts.size(); ++i) {
            json += (i == 0 ? "" : ", ") + JsonString(UserPath(inspection.fonts[i]));
            allText = allText && IsUtf8(UserPath(inspection.fonts[i]));
        }
        json += "]";
        if (!allText) {
            json += ",\n  \"fontsBytes\": [";
            for (std::size_t i = 0; i < inspection.fonts.size(); ++i) {
                const ANSI_TEXT font = UserPath(inspection.fonts[i]);
                json += (i == 0 ? "" : ", ") + (IsUtf8(font) ? ANSI_TEXT("null") : Hex(font));
            }
            json += "]";
        }
        // The marker is read only where the per-user storage is usable and Local Store no link.
        const bool markerRead = usable && !inspection.localStoreIsALink;
        json += ANSI_TEXT(",\n  \"restartMarker\": ") +
                (markerRead ? JsonString(MarkerVerdictName(inspection.marker)) : ANSI_TEXT("null")) +
                ",\n  \"lastUpdate\": " + (markerRead ? JsonRecordReport(inspection.lastUpdate) : ANSI_TEXT("null")) +
                ",\n  \"manifest\": " + JsonString(ManifestVerdictName(inspection.manifest)) +
                ",\n  \"manifestReason\": " +
                (inspection.manifestWhy.empty() ? ANSI_TEXT("null") : JsonString(inspection.manifestWhy)) +
                ",\n  \"mode\": " +
                (inspection.manifest == MANIFEST_VERDICT::LOADS ? JsonString(inspection.whole ? "whole" : "per-file")
                                                                : ANSI_TEXT("null")) +
                ",\n  \"heldBackBy\": " +
                (inspection.heldBackBy < 0
                     ? ANSI_TEXT("null")
                     : JsonString(inspection.entries[static_cast<std::size_t>(inspection.heldBackBy)].target)) +
                ",\n  \"entries\": [";
        for (std::size_t i = 0; i < inspection.entries.size(); ++i) {
            const INSPECTED_ENTRY& entry = inspection.entries[i];
            json += ANSI_TEXT(i == 0 ? "\n" : ",\n") + "    {\"kind\": " + JsonString(entry.removal ? "remove" : "move") +
                    ", " + JsonField("target", entry.target) +
                    ", \"verdict\": " + JsonString(VerdictName(entry.verdict)) + ", " +
                    JsonField("destination", UserPath(entry.destination)) +
                    ", \"makesFolders\": " + JsonBool(entry.makesFolders) + ", \"readOnly\": " +
                    JsonBool(entry.readOnly) + ", \"inUse\": " + JsonBool(entry.inUse) +
                    ", \"notWritable\": " + JsonBool(entry.notWritable) +
                    ", \"pathLength\": " + Number(entry.pathLength) + "}";
        }
        json += ANSI_TEXT(inspection.entries.empty() ? "]" : "\n  ]") +
                ",\n  \"secondLaunch\": " + JsonBool(inspection.secondLaunch);
    }
    return json + "\n}\n";
}
