#include "core/restart_marker.h"

#include <cstdint>

#include "platform/platform.h"
#include "update/target_path.h"
#include "util/read_only.h"

namespace {

const std::uint32_t kPiece = 16384;

// Closes the marker on every way out, an out-of-memory one included, and, when
// it consumes the marker, deletes it, clearing a read-only attribute first.
class OPEN_MARKER {
public:
    OPEN_MARKER(HANDLE file, const ANSI_TEXT& path, bool consumes) : file_(file), path_(path), consumes_(consumes) {}
    ~OPEN_MARKER() { Close(); }
    OPEN_MARKER(const OPEN_MARKER&) = delete;
    OPEN_MARKER& operator=(const OPEN_MARKER&) = delete;

    // True when the marker is gone, or was only to be read.
    bool Close() {
        if (file_ == INVALID_HANDLE_VALUE) return done_;
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        done_ = !consumes_;
        if (consumes_) {
            ClearReadOnly(path_);
            done_ = DeleteFileA(path_.c_str()) != 0;
        }
        return done_;
    }

private:
    HANDLE file_;
    const ANSI_TEXT& path_;
    bool consumes_;
    bool done_ = false;
};

// Whether the file's bytes, trailing zero bytes aside, are exactly "1": a "1"
// followed by nothing but zero bytes, over the whole file.
bool HoldsExactlyOne(HANDLE file, BYTE_BUFFER& buffer) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
    std::uint64_t left = (static_cast<std::uint64_t>(high) << 32) | low;
    if (left == 0) return false;
    buffer.Allocate(kPiece);
    bool first = true;
    while (left > 0) {
        const DWORD wanted = left < kPiece ? static_cast<DWORD>(left) : kPiece;
        DWORD read = 0;
        if (!ReadFile(file, buffer.Data(), wanted, &read, nullptr)) return false;
        // Bytes the file no longer holds count as zero, as unread bytes of a
        // zero-filled buffer would.
        for (DWORD i = read; i < wanted; ++i) buffer.Data()[i] = '\0';
        const char* piece = buffer.Data();
        if (first && *piece++ != '1') return false;
        // Compared byte by byte, not against a block of zeros: such a block would
        // weigh its whole size in the executable.
        for (const char* end = buffer.Data() + wanted; piece < end; ++piece)
            if (*piece != '\0') return false;
        first = false;
        left -= wanted;
        if (read < wanted) break;
    }
    return true;
}

// The one reading of the marker, which consumes it or only looks.
MARKER_VERDICT ReadMarker(const ANSI_TEXT& path, BYTE_BUFFER& buffer, bool consumes) {
    // Through a link the launcher would read and delete a file elsewhere.
    if (IsALink(path)) return MARKER_VERDICT::LINK;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return MARKER_VERDICT::UNREADABLE;
    OPEN_MARKER marker(file, path, consumes);
    const bool one = HoldsExactlyOne(file, buffer);
    return marker.Close() && one ? MARKER_VERDICT::RESTART : MARKER_VERDICT::NO_RESTART;
}

}  // namespace

ANSI_TEXT RestartMarkerPath(const ANSI_TEXT& localStore) { return localStore + "\\restart"; }

const char* MarkerVerdictName(MARKER_VERDICT verdict) {
    switch (verdict) {
    case MARKER_VERDICT::NONE: return "none";
    case MARKER_VERDICT::LINK: return "link";
    case MARKER_VERDICT::UNREADABLE: return "unreadable";
    case MARKER_VERDICT::RESTART: return "restart";
    case MARKER_VERDICT::NO_RESTART: return "no-restart";
    }
    return "unknown";
}

MARKER_VERDICT RestartMarkerVerdict(const ANSI_TEXT& path, BYTE_BUFFER& buffer) {
    const MARKER_VERDICT verdict = ReadMarker(path, buffer, false);
    if (verdict == MARKER_VERDICT::UNREADABLE && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return MARKER_VERDICT::NONE;
    return verdict;
}

bool ConsumeRestartMarker(const ANSI_TEXT& path, BYTE_BUFFER& buffer) {
    return ReadMarker(path, buffer, true) == MARKER_VERDICT::RESTART;
}
