// How much the launcher adds to starting the application: the same runtime host
// started directly and through the launcher, alternating, in the same run, so
// the figure is a ratio that survives a noisy machine.
//   build/<preset>/bin/startup_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/installed_app.h"

namespace {

double Milliseconds(const fs::path& program) {
    const auto start = std::chrono::steady_clock::now();
    RunProgram(program);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    INSTALLED_APP app;
    // Fonts, descriptor and an empty staging area: a run with everything to look at.
    WriteBytes(app.Data() / "fonts" / "readme.txt", "no fonts here");
    const fs::path host = app.Data() / "data.run";
    const fs::path launcher = app.Install() / kLauncherProgram;
    std::vector<double> direct, launched;
    for (int i = 0; i < rounds; ++i) {
        direct.push_back(Milliseconds(host));
        launched.push_back(Milliseconds(launcher));
    }
    const double baseline = Median(direct), through = Median(launched);
    std::printf("rounds: %d\nhost alone (baseline): median %.2f ms\nthrough the launcher: median %.2f ms\n"
                "ratio launcher/baseline: %.2f\n",
                rounds, baseline, through, through / baseline);
    return 0;
}
