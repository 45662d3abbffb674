#include "support/test_drive.h"

#include <stdexcept>

TEST_DRIVE::TEST_DRIVE() {
    if (!kOnWindows) {
        temp_.emplace();
        root_ = temp_->Path();
        return;
    }
    const std::optional<std::string> drive = EnvironmentValue("LAUNCHER_TEST_DRIVE");
    if (!drive) return;
    const std::string root = *drive + "\\";
    if (GetFileAttributesA(root.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    root_ = fs::path(root);
}

fs::path TEST_DRIVE::InstallBase() const { return kOnWindows ? fs::temp_directory_path() : root_; }

DWORD TEST_DRIVE::Run(const INSTALLED_APP& app) const {
    if (!kOnWindows) {
        // Read by the layer of each program at its start, so this program keeps its own root.
        const SCOPED_VARIABLE root("POSIX_LAYER_DRIVE_ROOT", root_.string());
        return app.Run();
    }
    // The launcher inherits the current folder, and with it the drive that "\" names.
    const SCOPED_CURRENT_FOLDER here(root_);
    if (fs::current_path() != root_) throw std::runtime_error("cannot make " + root_.string() + " the current drive");
    return app.Run();
}
