// A stand-in for the root of the drive the launcher runs from, which a launcher
// without AppData would take for its per-user storage ("\" and the id). Natively
// a temporary folder that the POSIX layer of the programs started takes for "\"
// (POSIX_LAYER_DRIVE_ROOT); under wine the prefix's drive T:, whose root is a
// folder of the build tree (the wine-run wrapper maps it and names it in
// LAUNCHER_TEST_DRIVE), made the current drive while the launcher runs.
#pragma once

#include "support/installed_app.h"

class TEST_DRIVE {
public:
    TEST_DRIVE();
    // False where there is no such drive: a Windows test run outside wine-run.
    bool Available() const { return !root_.empty(); }
    // Where "\" leads for the launcher.
    const fs::path& Root() const { return root_; }
    // Where an install folder must lie for its launcher to name its own path:
    // natively the drive, which is all the layer then knows; under wine anywhere.
    fs::path InstallBase() const;
    // Runs app's launcher with this drive as the root of its current drive.
    DWORD Run(const INSTALLED_APP& app) const;

private:
    std::optional<TEMP_FOLDER> temp_;
    fs::path root_;
};
