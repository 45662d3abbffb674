#include "update/staged_update.h"

#include <cstdint>
#include <cstdio>
#include <unordered_set>

#include "update/file_move.h"
#include "update/staged_entry.h"
#include "update/target_path.h"
#include "util/code_page.h"
#include "util/directory_tree.h"
#include "util/read_only.h"

namespace {

const char kManifestName[] = "config.xml";
// The attribute a rewritten manifest gives each kept entry: its staged file's
// size and a hash of its bytes, as kept.
const char kKeptAttribute[] = "launcher-kept";

// A staged file's size and FNV-1a hash, read in pieces; empty when it cannot
// be read. An entry is moved at the next start only while its staged file is
// still this one: an application that stages anew over kept files and is cut
// short before its manifest leaves files the kept manifest must not move.
ANSI_TEXT FingerprintOf(const ANSI_TEXT& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ANSI_TEXT();
    std::uint64_t hash = 14695981039346656037ull, size = 0;
    std::string piece(65536, '\0');
    bool ok = true;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, &piece[0], static_cast<DWORD>(piece.size()), &read, nullptr)) {
            ok = false;
            break;
        }
        if (read == 0) break;
        for (DWORD i = 0; i < read; ++i) hash = (hash ^ static_cast<unsigned char>(piece[i])) * 1099511628211ull;
        size += read;
    }
    CloseHandle(file);
    if (!ok) return ANSI_TEXT();
    char text[48];
    std::snprintf(text, sizeof text, "%llu-%016llx", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(hash));
    return ANSI_TEXT(text);
}

// The name directly in the staging folder that an entry's staged file lies
// in: the staged name, or its first component when the target holds a "\".
ANSI_TEXT TopLevelNameOf(const ANSI_TEXT& stagedName) {
    // By characters: "\\" may be a character's second byte in a double-byte code page.
    return ANSI_TEXT(stagedName.substr(0, FindCharacter(stagedName, '\\', AnsiLeadBytes())));
}

// A name as Windows compares it, as far as ASCII goes: case aside.
std::string FoldedName(const ANSI_TEXT& name) { return FoldedAsciiName(name.data(), name.size()); }

// Writes a file in pieces of bounded size, so a long manifest never stands
// whole in memory; refuses to grow past a bound.
class BOUNDED_WRITER {
public:
    BOUNDED_WRITER(HANDLE file, std::size_t bound) : file_(file), bound_(bound) {}
    void Put(const char* bytes, std::size_t length) {
        total_ += length;
        if (total_ > bound_) ok_ = false;
        if (!ok_) return;
        piece_.append(bytes, length);
        if (piece_.size() >= kPiece) Flush();
    }
    void Put(const ANSI_TEXT& text) { Put(text.data(), text.size()); }
    bool Finish() {
        Flush();
        return ok_;
    }

private:
    static constexpr std::size_t kPiece = 65536;
    void Flush() {
        if (!ok_ || piece_.empty()) return;
        DWORD written = 0;
        ok_ = WriteFile(file_, piece_.data(), static_cast<DWORD>(piece_.size()), &written, nullptr) &&
              written == piece_.size();
        piece_.clear();
    }
    HANDLE file_;
    std::size_t bound_;
    std::size_t total_ = 0;
    bool ok_ = true;
    ANSI_TEXT piece_;
};

// A target as an attribute value the manifest's reader gives back byte for
// byte: markup as entities, control characters as character references (the
// reader turns a raw tab or line end into a blank).
void PutAttributeValue(BOUNDED_WRITER& writer, const ANSI_TEXT& target) {
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&') writer.Put("&amp;", 5);
        else if (c == '<') writer.Put("&lt;", 4);
        else if (c == '"') writer.Put("&quot;", 6);
        else if (byte < 0x20) {
            char reference[8];
            const int length = std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(byte));
            writer.Put(reference, static_cast<std::size_t>(length));
        } else {
            writer.Put(&c, 1);
        }
    }
}

// Replaces the manifest with one listing the kept targets, in their order:
// written under a temporary name in the staging folder (one no kept file
// holds) and renamed over it, so the folder always holds a whole manifest.
// False when it could not be written whole, or would exceed the bound.
struct KEPT_ENTRY {
    ANSI_TEXT target;
    ANSI_TEXT fingerprint;
};

bool RewriteManifest(const STAGING& staging, const std::vector<KEPT_ENTRY>& kept,
                     const std::unordered_set<std::string>& keptNames) {
    ANSI_TEXT name = "~config.tmp";
    for (unsigned i = 1; keptNames.count(name) != 0; ++i) name = "~config" + std::to_string(i) + ".tmp";
    const ANSI_TEXT temporary = staging.folder + "\\" + name;
    if (IsALink(temporary)) return false;
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BOUNDED_WRITER writer(file, kLargestManifest);
    writer.Put(ANSI_TEXT("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n"));
    for (const KEPT_ENTRY& entry : kept) {
        writer.Put("  <file target=\"", 16);
        PutAttributeValue(writer, entry.target);
        writer.Put(ANSI_TEXT("\" ") + kKeptAttribute + "=\"" + entry.fingerprint + "\"/>\n");
    }
    writer.Put(ANSI_TEXT("</update>\n"));
    const bool whole = writer.Finish();
    const bool closed = CloseHandle(file) != 0;
    ClearReadOnly(staging.manifest);
    if (whole && closed && MoveFileExA(temporary.c_str(), staging.manifest.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileA(temporary.c_str());
    return false;
}

}  // namespace

STAGING StagingOf(const ANSI_TEXT& applicationDataFolder) {
    STAGING staging;
    staging.localStore = applicationDataFolder + "\\Local Store";
    staging.folder = staging.localStore + "\\update";
    staging.manifest = staging.folder + "\\" + kManifestName;
    return staging;
}

bool StagingThroughALink(const STAGING& staging) {
    return IsALink(staging.localStore) || IsALink(staging.folder) || IsALink(staging.manifest);
}

MANIFEST_LOAD LoadManifest(XML& xml, const STAGING& staging) {
    if (GetFileAttributesA(staging.manifest.c_str()) == INVALID_FILE_ATTRIBUTES) return MANIFEST_LOAD::MISSING;
    // Opened for no access at all: enough to ask the size, and no sharing mode
    // of another program's stands in the way.
    HANDLE file = CreateFileA(staging.manifest.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return MANIFEST_LOAD::DOES_NOT_LOAD;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (low == INVALID_FILE_SIZE && error != ERROR_SUCCESS) return MANIFEST_LOAD::DOES_NOT_LOAD;
    if (high != 0 || low > kLargestManifest) return MANIFEST_LOAD::TOO_LARGE;
    return xml.Load(staging.manifest).status == pugi::status_ok ? MANIFEST_LOAD::LOADED : MANIFEST_LOAD::DOES_NOT_LOAD;
}

pugi::xml_node FirstManifestEntry(const XML& manifest) { return manifest.FindNode("file"); }

ANSI_TEXT DataFolderOf(const ANSI_TEXT& installFolder) { return installFolder + "data\\"; }

void ApplyStagedUpdate(const ANSI_TEXT& installFolder, const ANSI_TEXT& applicationDataFolder, XML& xml,
                       UPDATE_RECORD& record) {
    const STAGING staging = StagingOf(applicationDataFolder);
    if (StagingThroughALink(staging)) RaiseXmlError(XML_FILE_LOAD_ERROR);
    if (LoadManifest(xml, staging) != MANIFEST_LOAD::LOADED) RaiseXmlError(XML_FILE_LOAD_ERROR);
    record.Begin();

    const ANSI_TEXT dataFolder = DataFolderOf(installFolder);
    DATA_WAYS ways(dataFolder);
    FILE_MOVER mover;
    // The entries whose staged files stay for the next start, and the names
    // those files lie under in the staging folder.
    std::vector<KEPT_ENTRY> kept;
    std::unordered_set<std::string> keptNames;  // folded
    for (pugi::xml_node node = FirstManifestEntry(xml); node; node = node.next_sibling()) {
        const STAGED_ENTRY entry = StagedEntryOf(staging.folder, dataFolder, ANSI_TEXT(node.attribute("target").value()));
        const ENTRY_PLAN plan = ways.Judge(entry);
        // A kept entry whose staged file is no longer the one kept is not moved.
        const pugi::xml_attribute keptAs = node.attribute(kKeptAttribute);
        if (keptAs && plan.verdict == ENTRY_VERDICT::MOVE && FingerprintOf(entry.source) != keptAs.value()) {
            record.Skipped("changed-since-kept", ERROR_SUCCESS, entry.target);
            continue;
        }
        const bool moves = plan.verdict == ENTRY_VERDICT::MOVE;
        // A missing staged file still has its folders made, as a move that fails would.
        if (!moves && plan.verdict != ENTRY_VERDICT::STAGED_FILE_MISSING) {
            record.Skipped(VerdictName(plan.verdict), ERROR_SUCCESS, entry.target);
            continue;
        }
        if (plan.makeFolders) ways.MakeFolders(entry);
        if (!moves) {
            record.Skipped(VerdictName(plan.verdict), ERROR_SUCCESS, entry.target);
            continue;
        }
        const MOVE_RESULT result = mover.Move(entry, plan);
        const std::string topLevel = FoldedName(TopLevelNameOf(entry.stagedName));
        switch (result.outcome) {
        case MOVE_OUTCOME::MOVED: record.Moved(entry.target); break;
        case MOVE_OUTCOME::HELD:
        case MOVE_OUTCOME::DENIED:
            // The cause lies outside the update: the file waits for the next
            // start, unless it is the manifest itself, which is rewritten.
            if (topLevel != kManifestName) {
                const ANSI_TEXT fingerprint = FingerprintOf(entry.source);
                if (!fingerprint.empty()) {
                    kept.push_back(KEPT_ENTRY{entry.target, fingerprint});
                    keptNames.insert(topLevel);
                    record.Kept(result.error, entry.target);
                    break;
                }
            }
            record.Skipped("failed", result.error, entry.target);
            break;
        case MOVE_OUTCOME::FAILED: {
            // Which rule the failure met, where what stands at the destination tells.
            ENTRY_PLAN judged = plan;
            const ENTRY_VERDICT verdict = JudgeDestination(judged, GetFileAttributesA(entry.destination.c_str()));
            record.Skipped(verdict == ENTRY_VERDICT::MOVE ? "failed" : VerdictName(verdict), result.error, entry.target);
            break;
        }
        }
    }

    if (kept.empty()) {
        RemoveDirectoryTree(staging.folder);
        return;
    }
    // Everything else goes first: a run cut short after that still finds the
    // old manifest, whose other entries then find nothing to move.
    std::vector<ANSI_TEXT> keep(keptNames.begin(), keptNames.end());
    keep.push_back(kManifestName);
    RemoveDirectoryTree(staging.folder, keep);
    if (RewriteManifest(staging, kept, keptNames)) return;
    record.KeptLost();
    RemoveDirectoryTree(staging.folder);
}
