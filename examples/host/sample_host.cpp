// The sample application's runtime host: shows which version of its data it
// sees; the first time it stages an update of that data, as a real application
// would after downloading one, asks the launcher for a restart and exits. The
// update is the one launcher-tool make-update built from the two releases,
// which scripts/run-sample.sh leaves beside the install as "sample-update".
// What it says goes to "Local Store\sample.log" (a GUI launcher's child has
// no console to print to).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The application id, as the descriptor gives it.
std::string ApplicationId(const fs::path& data) {
    const std::string descriptor = ReadAll(data / "META-INF" / "AIR" / "application.xml");
    const std::size_t start = descriptor.find("<id>");
    const std::size_t end = descriptor.find("</id>");
    if (start == std::string::npos || end == std::string::npos || end < start) return std::string();
    return descriptor.substr(start + 4, end - start - 4);
}

}  // namespace

int main() {
    char module[4096] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    const fs::path data = fs::u8path(RuntimePath(module)).parent_path();

    char appData[4096] = {};
    GetEnvironmentVariableA("AppData", appData, sizeof appData);
    const fs::path store = fs::u8path(RuntimePath(appData)) / fs::u8path(ApplicationId(data)) / "Local Store";

    const std::string version = Trimmed(ReadAll(data / "version.txt"));
    const bool hasNotes = fs::exists(data / "extras" / "notes.txt");
    std::ostringstream said;
    said << "sample host: sees data version " << version
         << (hasNotes ? ", with extras\\notes.txt: \"" + Trimmed(ReadAll(data / "extras" / "notes.txt")) + "\""
                      : ", no extras")
         << '\n';

    const fs::path update = data.parent_path() / "sample-update";
    if (version == "1.0" && fs::exists(update / "config.xml")) {
        // The order the launcher relies on: the files, then the manifest, then
        // the marker, so that a staging cut short never holds a manifest.
        const fs::path staging = store / "update";
        fs::create_directories(staging);
        int files = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(update)) {
            if (entry.path().filename() == "config.xml") continue;
            fs::copy_file(entry.path(), staging / entry.path().filename(), fs::copy_options::overwrite_existing);
            ++files;
        }
        fs::copy_file(update / "config.xml", staging / "config.xml", fs::copy_options::overwrite_existing);
        WriteAll(store / "restart", "1");
        said << "sample host: staged the update (" << files << " files and config.xml) and asked for a restart\n";
    }

    std::ofstream(store / "sample.log", std::ios::app) << said.str();
    return 0;
}
