#include "tool/inspection_report.h"

#include <cstdio>

#include "tool/tool_text.h"
#include "update/file_move.h"

namespace {

const char* MarkerReason(MARKER_VERDICT verdict) {
    switch (verdict) {
    case MARKER_VERDICT::NONE: return "no marker, no restart";
    case MARKER_VERDICT::LINK: return "a link, neither read nor deleted; no restart";
    case MARKER_VERDICT::UNREADABLE: return "cannot be opened, left alone; no restart";
    case MARKER_VERDICT::RESTART: return "exactly \"1\": read, deleted, asks for a restart";
    case MARKER_VERDICT::NO_RESTART: return "not exactly \"1\": read and deleted; no restart";
    }
    return "unknown";
}

const char* ManifestReason(MANIFEST_VERDICT verdict) {
    switch (verdict) {
    case MANIFEST_VERDICT::NO_USER_STORAGE: return "nothing read, moved or deleted";
    case MANIFEST_VERDICT::THROUGH_A_LINK: return "the staging folder or the manifest is a link: nothing read, no restart";
    case MANIFEST_VERDICT::NONE: return "no manifest: nothing moved, no restart";
    case MANIFEST_VERDICT::DOES_NOT_LOAD: return "the manifest does not load: nothing moved, the staging folder stays, no restart";
    case MANIFEST_VERDICT::LOADS: return "the entries below, in order; then the staging folder is removed";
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
        return "the id holds bytes above 0x7F and the ANSI code page is not UTF-8, so they would name another folder: "
               "one launch, nothing read, deleted or applied";
    }
    return "unknown";
}

ANSI_TEXT EntryLine(const INSPECTED_ENTRY& entry) {
    if (entry.verdict != ENTRY_VERDICT::MOVE && entry.verdict != ENTRY_VERDICT::STAGED_FILE_MISSING)
        return "  skip " + entry.target + ": " + VerdictName(entry.verdict) + " (" + VerdictReason(entry.verdict) + ")\n";
    if (entry.verdict == ENTRY_VERDICT::STAGED_FILE_MISSING)
        return "  skip " + entry.target + ": " + VerdictName(entry.verdict) + " (" + VerdictReason(entry.verdict) +
               (entry.makesFolders ? "; its folders are still made" : "") + ")\n";
    ANSI_TEXT line = "  move " + entry.target + " -> " + UserPath(entry.destination);
    if (entry.makesFolders) line += " (making its folders)";
    if (entry.readOnly) line += " (read-only: the launcher clears the attribute and replaces it)";
    if (entry.inUse)
        line += " (in use: the launcher retries for up to " + std::to_string(MOVE_PATIENCE::kStepBound / 1000) +
                " s, then skips it)";
    return line + "\n";
}

ANSI_TEXT JsonString(const ANSI_TEXT& text) {
    ANSI_TEXT json = "\"";
    for (const char c : text) {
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

const char* JsonBool(bool value) { return value ? "true" : "false"; }

}  // namespace

ANSI_TEXT PlainReport(const INSPECTION& inspection) {
    ANSI_TEXT report = "install folder: " + UserPath(inspection.installFolder) + "\n";
    if (!inspection.descriptorLoads)
        return report + "descriptor: does not load: the launcher shows \"Corrupt application.\" and exits\n";
    report += "application id: " + inspection.applicationId + "\n";
    if (inspection.storage.verdict == STORAGE_VERDICT::USABLE)
        report += "per-user folder: " + UserPath(inspection.storage.applicationDataFolder) + "\n";
    else
        report += ANSI_TEXT("per-user folder: none, ") + StorageVerdictName(inspection.storage.verdict) + " (" +
                  StorageReason(inspection.storage.verdict) + ")\n";
    report += "fonts: " + std::to_string(inspection.fonts.size()) + "\n";
    for (const ANSI_TEXT& font : inspection.fonts) report += "  font " + UserPath(font) + "\n";
    if (inspection.storage.verdict == STORAGE_VERDICT::USABLE) {
        if (inspection.localStoreIsALink)
            report += "Local Store: a link: nothing read, moved or deleted, no restart\n";
        else
            report += ANSI_TEXT("restart marker: ") + MarkerVerdictName(inspection.marker) + " (" +
                      MarkerReason(inspection.marker) + ")\n";
        if (!inspection.localStoreIsALink) report += PlainRecordReport(inspection.lastUpdate);
    }
    report += ANSI_TEXT("update: ") + ManifestVerdictName(inspection.manifest) + " (" +
              ManifestReason(inspection.manifest) + ")\n";
    for (const INSPECTED_ENTRY& entry : inspection.entries) report += EntryLine(entry);
    return report + "second launch: " + (inspection.secondLaunch ? "yes" : "no") + "\n";
}

ANSI_TEXT JsonReport(const INSPECTION& inspection) {
    ANSI_TEXT json = "{\n  \"install\": " + JsonString(UserPath(inspection.installFolder)) +
                     ",\n  \"descriptorLoads\": " + JsonBool(inspection.descriptorLoads);
    if (inspection.descriptorLoads) {
        const bool usable = inspection.storage.verdict == STORAGE_VERDICT::USABLE;
        json += ",\n  \"applicationId\": " + JsonString(inspection.applicationId) +
                ",\n  \"perUserStorage\": " + JsonString(StorageVerdictName(inspection.storage.verdict)) +
                ",\n  \"perUserFolder\": " +
                (usable ? JsonString(UserPath(inspection.storage.applicationDataFolder)) : ANSI_TEXT("null")) +
                ",\n  \"localStoreIsALink\": " + JsonBool(inspection.localStoreIsALink) + ",\n  \"fonts\": [";
        for (std::size_t i = 0; i < inspection.fonts.size(); ++i)
            json += (i == 0 ? "" : ", ") + JsonString(UserPath(inspection.fonts[i]));
        // The marker is read only where the per-user storage is usable and Local Store no link.
        const bool markerRead = usable && !inspection.localStoreIsALink;
        json += ANSI_TEXT("],\n  \"restartMarker\": ") +
                (markerRead ? JsonString(MarkerVerdictName(inspection.marker)) : ANSI_TEXT("null")) +
                ",\n  \"lastUpdate\": " + (markerRead ? JsonRecordReport(inspection.lastUpdate) : ANSI_TEXT("null")) +
                ",\n  \"manifest\": " + JsonString(ManifestVerdictName(inspection.manifest)) + ",\n  \"entries\": [";
        for (std::size_t i = 0; i < inspection.entries.size(); ++i) {
            const INSPECTED_ENTRY& entry = inspection.entries[i];
            json += ANSI_TEXT(i == 0 ? "\n" : ",\n") + "    {\"target\": " + JsonString(entry.target) +
                    ", \"verdict\": " + JsonString(VerdictName(entry.verdict)) +
                    ", \"destination\": " + JsonString(UserPath(entry.destination)) +
                    ", \"makesFolders\": " + JsonBool(entry.makesFolders) + ", \"readOnly\": " +
                    JsonBool(entry.readOnly) + ", \"inUse\": " + JsonBool(entry.inUse) + "}";
        }
        json += ANSI_TEXT(inspection.entries.empty() ? "]" : "\n  ]") +
                ",\n  \"secondLaunch\": " + JsonBool(inspection.secondLaunch);
    }
    return json + "\n}\n";
}
