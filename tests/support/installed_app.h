// A real install folder in a temporary folder: the launcher executable, the test
// runtime host as data\data.run and an application descriptor, with the
// application's per-user folder beside it (natively) or in the wine prefix's
// AppData (under wine), removed again afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/hex.h"
#include "support/test_support.h"

class INSTALLED_APP {
public:
    // id and installName (the install folder's name below the temporary folder) in UTF-8;
    // the temporary folder lies below base. Given appDataBase, the AppData root lies
    // in a temporary folder below it on both builds (under wine too: a Windows
    // parent's AppData reaches the launcher); else natively in one of the system's
    // temporary folder, under wine in the prefix.
    explicit INSTALLED_APP(const std::string& id = UniqueName("app"), const std::string& installName = "app",
                           const fs::path& base = fs::temp_directory_path(),
                           const std::optional<fs::path>& appDataBase = std::nullopt);
    ~INSTALLED_APP();

    const std::string& Id() const { return id_; }
    const fs::path& Root() const { return temp_.Path(); }
    const fs::path& Install() const { return install_; }
    fs::path Data() const { return install_ / "data"; }
    fs::path Descriptor() const { return Data() / "META-INF" / "AIR" / "application.xml"; }
    const fs::path& AppDataRoot() const { return appDataRoot_; }
    fs::path AppDataFolder() const { return appDataRoot_ / fs::u8path(id_); }
    fs::path LocalStore() const { return AppDataFolder() / "Local Store"; }
    fs::path RestartMarker() const { return LocalStore() / "restart"; }
    fs::path StagingFolder() const { return LocalStore() / "update"; }
    fs::path Manifest() const { return StagingFolder() / "config.xml"; }

    void WriteDescriptor(const std::string& xml) const;
    void RemoveHost() const;

    // What the host does on a given launch (see the test host).
    void PlanWrite(int launch, const fs::path& path, const std::string& bytes);
    void PlanRead(int launch, const fs::path& path);
    void PlanExit(int launch, int code);
    // On that launch: wait until the file exists (a minute at most), then go on with the plan.
    void PlanWait(int launch, const fs::path& path);
    // On that launch: stage nothing but an empty manifest and ask for a restart.
    void PlanRestart(int launch);
    // On that launch: stage each target with the bytes "new <target>", list them in
    // the manifest and ask for a restart; the next launch reads each target.
    void PlanUpdate(int launch, const std::vector<std::string>& targets);

    // Writes the plan for the host, as Run and Start do (for a launcher started otherwise).
    void WritePlan() const;
    // Runs the launcher and gives its exit code; threadId as for RunProgram.
    DWORD Run(DWORD* threadId = nullptr) const;
    // Starts the launcher without waiting for it.
    RUNNING_PROGRAM Start() const;
    // The host's log lines, one per launch ("launch N") and per read.
    std::vector<std::string> Log() const;
    int Launches() const;
    // What the host logged for a read on a launch: the bytes, or nothing when missing.
    std::optional<std::string> ReadSeen(int launch, const fs::path& path) const;
    // The targets of a PlanUpdate that the launch after it did not read with their new bytes.
    std::vector<std::string> NotSeenUpdated(int launch, const std::vector<std::string>& targets) const;

private:
    TEMP_FOLDER temp_;
    TEMP_FOLDER userTemp_;  // natively or when given a base, the AppData root lies here
    std::optional<std::string> savedAppData_;  // the variable's value before, when it had one
    std::string id_;
    fs::path install_;
    fs::path appDataRoot_;
    std::string plan_;
};

// An update manifest listing each target in a "file" element of one root.
std::string ManifestOf(const std::vector<std::string>& targets);
// The manifest the update step leaves for the entries it kept, given each kept
// target (plain, needing no escapes) with its staged file's bytes: each entry
// carries the file's size and 64-bit FNV-1a hash, as "launcher-kept".
std::string KeptManifestOf(const std::vector<std::pair<std::string, std::string>>& kept);

// Natively, as root: app made a per-machine install of root's, which every user
// may read, with its per-user folder (and its data too, when dataWritable) the
// user nobody's. kAsNobody starts a command line as that user.
void GiveToNobody(const INSTALLED_APP& app, bool dataWritable);
inline constexpr const char* kAsNobody =
    "env -u XDG_RUNTIME_DIR setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups ";

// The exit status a launcher code becomes: all 32 bits on Windows, the low 8 on POSIX.
DWORD ExitStatusOf(int code);
