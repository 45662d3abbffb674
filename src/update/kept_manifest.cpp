#include "update/kept_manifest.h"

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"
#include "update/removal.h"
#include "update/staged_update.h"
#include "util/new_file.h"
#include "util/read_only.h"
#include "xml/attribute_value.h"

namespace {

// Writes a file in pieces of bounded size, so a long manifest never stands
// whole in memory; refuses to grow past a bound.
class BOUNDED_WRITER {
public:
    BOUNDED_WRITER(NEW_FILE& file, std::size_t bound) : file_(file), bound_(bound) {}
    void Put(const std::string& text) {
        total_ += text.size();
        if (total_ > bound_) ok_ = false;
        if (!ok_) return;
        piece_ += text;
        if (piece_.size() >= kPiece) Flush();
    }
    bool Finish() {
        Flush();
        return ok_;
    }

private:
    static constexpr std::size_t kPiece = 65536;
    void Flush() {
        if (ok_ && !piece_.empty()) ok_ = file_.Write(piece_.data(), piece_.size());
        piece_.clear();
    }
    NEW_FILE& file_;
    std::size_t bound_;
    std::size_t total_ = 0;
    bool ok_ = true;
    std::string piece_;
};

}  // namespace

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

bool WriteKeptManifest(const ANSI_TEXT& stagingFolder, const ANSI_TEXT& manifest, std::vector<KEPT_ENTRY>& kept,
                       const FOLDED_NAMES& keptNames) {
    NEW_FILE file;
    // A name a kept file lies under is never taken.
    const bool made = file.Create(kKeptManifestNames, [&](unsigned i) {
        const ANSI_TEXT name = i == 0 ? ANSI_TEXT("~config.tmp") : "~config" + std::to_string(i) + ".tmp";
        return keptNames.Holds(name) ? ANSI_TEXT() : stagingFolder + "\\" + name;
    });
    if (!made) return false;
    BOUNDED_WRITER writer(file, kLargestManifest);
    writer.Put("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n");
    std::string line;
    for (KEPT_ENTRY& entry : kept) {
        if (entry.fingerprint.empty() && !entry.removal) entry.fingerprint = FingerprintOf(entry.source);
        line = entry.removal ? "  <remove target=\"" : "  <file target=\"";
        AppendAttributeValue(line, entry.target);
        line += '"';
        if (!entry.fingerprint.empty()) line += ANSI_TEXT(" ") + kKeptAttribute + "=\"" + entry.fingerprint + "\"";
        line += "/>\n";
        writer.Put(line);
    }
    writer.Put("</update>\n");
    if (!writer.Finish()) return false;
    ClearReadOnly(manifest);
    return file.Replace(manifest);
}
