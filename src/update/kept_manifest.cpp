#include "update/kept_manifest.h"

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"
#include "update/staged_update.h"
#include "util/read_only.h"
#include "xml/attribute_value.h"

namespace {

// Writes a file in pieces of bounded size, so a long manifest never stands
// whole in memory; refuses to grow past a bound.
class BOUNDED_WRITER {
public:
    BOUNDED_WRITER(HANDLE file, std::size_t bound) : file_(file), bound_(bound) {}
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
    std::string piece_;
};

// The first temporary name free to be made new, opened for writing; its path
// into path. INVALID_HANDLE_VALUE when each name is taken or none can be made.
HANDLE CreateTemporary(const ANSI_TEXT& stagingFolder, const FOLDED_NAMES& keptNames, ANSI_TEXT& path) {
    for (unsigned i = 0; i < kKeptManifestNames; ++i) {
        const ANSI_TEXT name = i == 0 ? ANSI_TEXT("~config.tmp") : "~config" + std::to_string(i) + ".tmp";
        if (keptNames.Holds(name)) continue;
        path = stagingFolder + "\\" + name;
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        // Taken: whatever stands there is left as it is.
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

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
    ANSI_TEXT temporary;
    const HANDLE file = CreateTemporary(stagingFolder, keptNames, temporary);
    if (file == INVALID_HANDLE_VALUE) return false;
    BOUNDED_WRITER writer(file, kLargestManifest);
    writer.Put("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n");
    std::string line;
    for (KEPT_ENTRY& entry : kept) {
        if (entry.fingerprint.empty()) entry.fingerprint = FingerprintOf(entry.source);
        line = "  <file target=\"";
        AppendAttributeValue(line, entry.target);
        line += '"';
        if (!entry.fingerprint.empty()) line += ANSI_TEXT(" ") + kKeptAttribute + "=\"" + entry.fingerprint + "\"";
        line += "/>\n";
        writer.Put(line);
    }
    writer.Put("</update>\n");
    // On disk before the rename: after a power cut a manifest renamed but not
    // written would be empty, and the kept files would wait for ever.
    const bool whole = writer.Finish() && FlushFileBuffers(file);
    const bool closed = CloseHandle(file) != 0;
    ClearReadOnly(manifest);
    if (whole && closed && MoveFileExA(temporary.c_str(), manifest.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileA(temporary.c_str());
    return false;
}
