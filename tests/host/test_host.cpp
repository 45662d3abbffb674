// A stand-in for the application's runtime host, started by the launcher with no
// arguments. It numbers its launches in host-log.txt beside itself and carries
// out what host-plan.txt (also beside itself) asks of that launch. Plan lines,
// tab-separated, paths in UTF-8:
//   <launch> write <path> <hex bytes>   write a file, making its folders
//   <launch> read  <path>               log the file's bytes (hex) or "missing"
//   <launch> wait  <path>               wait until the file exists (a minute at most)
//   <launch> exit  <code>               end with that exit code
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/hex.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();  // an empty last field: no bytes to write
    return fields;
}

}  // namespace

int main() {
    char module[4096] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    const fs::path folder = fs::u8path(RuntimePath(module)).parent_path();
    const fs::path logPath = folder / "host-log.txt";

    int launch = 1;
    {
        std::ifstream log(logPath);
        for (std::string line; std::getline(log, line);)
            if (line.rfind("launch ", 0) == 0) ++launch;
    }
    std::ofstream log(logPath, std::ios::app | std::ios::binary);
    // At once, so that a host started while this one still runs counts this launch.
    log << "launch " << launch << std::endl;

    std::ifstream plan(folder / "host-plan.txt", std::ios::binary);
    for (std::string line; std::getline(plan, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 3 || std::atoi(f[0].c_str()) != launch) continue;
        if (f[1] == "write" && f.size() == 4) {
            const fs::path target = fs::u8path(f[2]);
            std::error_code ignored;
            fs::create_directories(target.parent_path(), ignored);
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            const std::string bytes = FromHex(f[3]);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        } else if (f[1] == "read") {
            std::ifstream in(fs::u8path(f[2]), std::ios::binary);
            std::ostringstream bytes;
            if (in) bytes << in.rdbuf();
            log << "read\t" << f[2] << '\t' << (in ? Hex(bytes.str()) : std::string("missing")) << '\n';
        } else if (f[1] == "wait") {
            // Bounded, so that a test whose other side never comes still ends.
            for (int i = 0; i < 6000 && !fs::exists(fs::u8path(f[2])); ++i) Sleep(10);
        } else if (f[1] == "exit") {
            log.close();
            return std::atoi(f[2].c_str());
        }
    }
    return 0;
}
