// The restart marker's verdict over arbitrary bytes. Reference: the bytes with
// their trailing zero bytes removed are exactly "1". The marker is gone after.
#include <cstdlib>

#include "core/restart_marker.h"
#include "support/test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const TEMP_FOLDER folder;
    static const fs::path marker = folder.Path() / "restart";
    std::string written(reinterpret_cast<const char*>(bytes), size);
    WriteBytes(marker, written);

    BYTE_BUFFER buffer;
    const bool restart = ConsumeRestartMarker(LauncherPath(marker), buffer);

    written.erase(written.find_last_not_of('\0') + 1);  // npos + 1: all zeros, nothing left
    if (restart != (written == "1") || fs::exists(fs::symlink_status(marker))) std::abort();
    return 0;
}
