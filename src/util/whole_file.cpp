/*
 * Opens, measures and reads a file, with one way out after the open so that the handle is closed
 * on failure too.
 */
#include "util/whole_file.h"

bool ReadWholeFile(const ANSI_TEXT& path, DWORD flags, DWORD bound, std::string& text) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    bool read = false;
    if (size != INVALID_FILE_SIZE && high == 0 && size <= bound) {
        text.assign(size, '\0');
        DWORD got = 0;
        // An empty file succeeds without a ReadFile call.
        read = size == 0 || (ReadFile(file, &text[0], size, &got, nullptr) && got == size);
    }
    CloseHandle(file);
    return read;
}
