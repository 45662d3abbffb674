/*
 * Builds a throwaway install around the real launcher and scripts what its host does. The
 * constructor lays out the folders, copies in both programs and writes a descriptor. The Plan
 * methods only append lines to plan_, which reach the disk when WritePlan, Run or Start is called.
 * Afterwards Log reads back the host's report, and Launches, ReadSeen and NotSeenUpdated are
 * answered from it. The AppData variable is shared by the whole process: the constructor may
 * change it, and the destructor puts the old value back.
 */
#include "support/installed_app.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "update/staged_entry.h"

namespace {

fs::path UserAppDataRoot(const fs::path& temp, bool ownRoot) {
    // Under wine the per-user folder is the prefix's own unless the test asks for
    // one elsewhere; natively the test makes one.
    if (kOnWindows && !ownRoot) {
        if (const std::optional<std::string> value = EnvironmentValue("AppData")) return fs::path(*value);
    }
    const fs::path root = temp / "AppData";
    fs::create_directories(root);
    // Set in the test's own process, so that the programs it starts inherit the new root.
    SetEnvironmentVariableA("AppData", LauncherPath(root).c_str());
    return root;
}

}  // namespace

void GiveToNobody(const INSTALLED_APP& app, bool dataWritable) {
    for (const fs::path& folder : {app.Root(), app.AppDataRoot().parent_path()})
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // The colon after the user name also hands over that user's login group. The quotes keep a
    // path with spaces whole; a path holding a single quote would break the command.
    std::string chown = "chown -R nobody: '" + app.AppDataRoot().string() + "'";
    if (dataWritable) chown += " '" + app.Data().string() + "'";
    if (std::system(chown.c_str()) != 0) throw std::runtime_error("cannot give the per-user folder to nobody");
}

std::string ManifestOf(const std::vector<std::string>& targets) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n";
    // Nothing is escaped, so a target holding an ampersand or a quote has to arrive escaped to
    // give well-formed XML.
    for (const std::string& target : targets) xml += "  <file target=\"" + target + "\"/>\n";
    return xml + "</update>\n";
}

std::string KeptManifestOf(const std::vector<std::pair<std::string, std::string>>& kept) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n";
    for (const auto& [target, bytes] : kept) {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        // FNV-1a XORs the byte in before it multiplies, wrapping at 64 bits. The cast stops a byte
        // above 0x7f from being sign-extended into the high bits. Empty contents leave the start
        // value, giving "0-cbf29ce484222325".
        for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        char fingerprint[48];
        std::snprintf(fingerprint, sizeof fingerprint, "%zu-%016llx", bytes.size(), static_cast<unsigned long long>(hash));
        xml += "  <file target=\"" + target + "\" launcher-kept=\"" + fingerprint + "\"/>\n";
    }
    return xml + "</update>\n";
}

// For example, -1 becomes 0xFFFFFFFF on Windows and 255 on POSIX, where 256 becomes 0.
DWORD ExitStatusOf(int code) { return static_cast<DWORD>(code) & (kOnWindows ? 0xFFFFFFFFu : 0xFFu); }

// Member order matters: savedAppData_ is initialised before appDataRoot_, whose initialiser may
// overwrite the variable, so the value kept is the earlier one.
INSTALLED_APP::INSTALLED_APP(const std::string& id, const std::string& installName, const fs::path& base,
                             const std::optional<fs::path>& appDataBase)
    : temp_(base), userTemp_(appDataBase.value_or(fs::temp_directory_path())), savedAppData_(EnvironmentValue("AppData")), id_(id),
      install_(temp_.Path() / fs::u8path(installName)),
      appDataRoot_(UserAppDataRoot(userTemp_.Path(), appDataBase.has_value())) {
    // This creates install_ on the way to its data folder; copy_file makes no folders itself.
    fs::create_directories(Data());
    fs::copy_file(ProgramFolder() / kLauncherProgram, install_ / kLauncherProgram);
    fs::copy_file(ProgramFolder() / (std::string("test_host") + kExeSuffix), Data() / "data.run");
    WriteDescriptor("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<application>\n  <id>" +
                    id_ + "</id>\n  <versionNumber>1.0</versionNumber>\n</application>\n");
}

INSTALLED_APP::~INSTALLED_APP() {
    // An id that is not one plain name would name some other folder (".." the
    // AppData root's parent): a test that uses one cleans up what it planted.
    const bool plain = id_.find_first_of("\\/:") == std::string::npos && id_.find_first_not_of(". ") != std::string::npos;
    // In the prefix's AppData this folder lies outside both temporary folders, so it needs its own
    // removal. An empty id is not plain either: its folder would be the AppData root itself.
    if (plain) RemoveTreeForcibly(AppDataFolder());
    // Under wine a later app reads the prefix's AppData from the variable.
    SetEnvironmentVariableA("AppData", savedAppData_ ? savedAppData_->c_str() : nullptr);
}

void INSTALLED_APP::WriteDescriptor(const std::string& xml) const { WriteBytes(Descriptor(), xml); }

void INSTALLED_APP::RemoveHost() const { fs::remove(Data() / "data.run"); }

// Each step is one line of tab-separated fields, so the contents go in as hex, where a tab or
// newline in them cannot split the line.
void INSTALLED_APP::PlanWrite(int launch, const fs::path& path, const std::string& bytes) {
    plan_ += std::to_string(launch) + "\twrite\t" + path.u8string() + "\t" + Hex(bytes) + "\n";
}

void INSTALLED_APP::PlanRead(int launch, const fs::path& path) {
    plan_ += std::to_string(launch) + "\tread\t" + path.u8string() + "\n";
}

void INSTALLED_APP::PlanExit(int launch, int code) {
    plan_ += std::to_string(launch) + "\texit\t" + std::to_string(code) + "\n";
}

void INSTALLED_APP::PlanWait(int launch, const fs::path& path) {
    plan_ += std::to_string(launch) + "\twait\t" + path.u8string() + "\n";
}

void INSTALLED_APP::PlanRestart(int launch) {
    PlanWrite(launch, Manifest(), "<update/>");
    PlanWrite(launch, RestartMarker(), "1");
}

void INSTALLED_APP::PlanUpdate(int launch, const std::vector<std::string>& targets) {
    for (const std::string& target : targets) {
        PlanWrite(launch, StagingFolder() / fs::u8path(std::string(StagedNameOf(UTF8_TEXT(target)))), "new " + target);
        // ReadSeen finds a read by the text of its path, so this has to be built just as
        // NotSeenUpdated builds it.
        PlanRead(launch + 1, Data() / target);
    }
    PlanWrite(launch, Manifest(), ManifestOf(targets));
    PlanWrite(launch, RestartMarker(), "1");
}

void INSTALLED_APP::WritePlan() const { WriteBytes(Data() / "host-plan.txt", plan_); }

DWORD INSTALLED_APP::Run(DWORD* threadId) const {
    WritePlan();
    return RunProgram(install_ / kLauncherProgram, threadId);
}

RUNNING_PROGRAM INSTALLED_APP::Start() const {
    WritePlan();
    return RUNNING_PROGRAM(install_ / kLauncherProgram);
}

std::vector<std::string> INSTALLED_APP::Log() const {
    std::vector<std::string> lines;
    // A log that cannot be read counts as empty, so Launches gives 0 before the host has run.
    std::istringstream log(ReadBytes(Data() / "host-log.txt").value_or(""));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

int INSTALLED_APP::Launches() const {
    int launches = 0;
    for (const std::string& line : Log())
        if (line.rfind("launch ", 0) == 0) ++launches;
    return launches;
}

// A read belongs to the last "launch N" line above it, so current follows those lines: after
// "launch 2" reads count for launch 2. The first read of the path in that launch decides.
std::optional<std::string> INSTALLED_APP::ReadSeen(int launch, const fs::path& path) const {
    int current = 0;
    const std::string prefix = "read\t" + path.u8string() + "\t";
    for (const std::string& line : Log()) {
        if (line.rfind("launch ", 0) == 0) current = std::stoi(line.substr(7));
        if (current != launch || line.rfind(prefix, 0) != 0) continue;
        const std::string hex = line.substr(prefix.size());
        // Only "missing" means there was no file; an empty file has empty hex and gives an empty
        // string. A read that was never logged also ends as nullopt.
        if (hex == "missing") return std::nullopt;
        return FromHex(hex);
    }
    return std::nullopt;
}

// Here launch is the one that reads: after PlanUpdate(1, targets), pass 2. A missing file or an
// absent log line gives nullopt, which differs from any string, so that target is listed too.
std::vector<std::string> INSTALLED_APP::NotSeenUpdated(int launch, const std::vector<std::string>& targets) const {
    std::vector<std::string> stale;
    for (const std::string& target : targets)
        if (ReadSeen(launch, Data() / target) != "new " + target) stale.push_back(target);
    return stale;
}
