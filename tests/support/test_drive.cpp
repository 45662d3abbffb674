#include "support/test_drive.h"

#include <stdexcept>

TEST_DRIVE::TEST_DRIVE() {
    if (!kOnWindows) {
        temp_.emplace();
        root_ = temp_->Path();
        return;
    }
    char drive[16] = {};
    const DWORD length = GetEnvironmentVariableA("LAUNCHER_TEST_DRIVE", drive, sizeof drive);
    if (length == 0 || length >= sizeof drive) return;
    const std::string root = std::string(drive) + "\\";
    if (GetFileAttributesA(root.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    root_ = fs::path(root);
}

fs::path TEST_DRIVE::InstallBase() const { return kOnWindows ? fs::temp_directory_path() : root_; }

DWORD TEST_DRIVE::Run(const INSTALLED_APP& app) const {
    if (!kOnWindows) {
        // Read by the layer of each program at its start, so this program keeps its own root.
        SetEnvironmentVariableA("POSIX_LAYER_DRIVE_ROOT", root_.string().c_str());
        const DWORD status = app.Run();
        SetEnvironmentVariableA("POSIX_LAYER_DRIVE_ROOT", nullptr);
        return status;
    }
    // The launcher inherits the current folder, and with it the drive that "\" names.
    const fs::path saved = fs::current_path();
    fs::current_path(root_);
    if (fs::current_path() != root_) throw std::runtime_error("cannot make " + root_.string() + " the current drive");
    const DWORD status = app.Run();
    fs::current_path(saved);
    return status;
}
