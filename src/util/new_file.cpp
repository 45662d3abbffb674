#include "util/new_file.h"

#include "util/links.h"

NEW_FILE::~NEW_FILE() { Discard(); }

bool NEW_FILE::CreateAt(const ANSI_TEXT& path) {
    file_ = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return false;
    path_ = path;
    return true;
}

// Something stands at path: a link that leads nowhere included, which the
// attributes alone would not show.
bool NEW_FILE::Taken(const ANSI_TEXT& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES || IsALink(path);
}

bool NEW_FILE::Write(const char* bytes, std::size_t length) {
    if (!ok_ || file_ == INVALID_HANDLE_VALUE) return ok_ = false;
    DWORD written = 0;
    ok_ = WriteFile(file_, bytes, static_cast<DWORD>(length), &written, nullptr) && written == length;
    return ok_;
}

bool NEW_FILE::Replace(const ANSI_TEXT& place) {
    if (file_ == INVALID_HANDLE_VALUE) return false;
    const bool whole = ok_ && FlushFileBuffers(file_);
    const bool closed = CloseHandle(file_) != 0;
    file_ = INVALID_HANDLE_VALUE;
    if (whole && closed && MoveFileExA(path_.c_str(), place.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        path_.clear();
        return true;
    }
    Discard();
    return false;
}

void NEW_FILE::Discard() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!path_.empty()) DeleteFileA(path_.c_str());
    path_.clear();
}
