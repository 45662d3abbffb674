// A crash in the middle: the launcher killed at many points while it applies
// an update of a few thousand files over nested folders, then run again. At
// every kill point each target holds its old or its new content, whole; after
// the next run every target holds the new one, the staging folder is gone and
// no temporary file is left.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "core/exit_codes.h"
#include "support/installed_app.h"
#include "update/staged_entry.h"

namespace {

// Under the sanitizers the test and the launcher run slower, on a busy machine
// far slower: a third of the files, at the same kill points with the same checks.
const int kFiles = kSanitized ? 1000 : 3000;
// Under wine a round (stage, kill, check, run again, check) takes some 13 s
// here, natively under 2 s: fewer points keep the run short.
const int kKillPoints = kOnWindows ? 5 : 12;
const DWORD kBound = 120000;  // ms: only for a launcher that never gets on

// Three folders deep, ten by ten: 30 files in each of 100 leaf folders.
std::string TargetOf(int file) {
    return "d" + std::to_string(file % 10) + "/e" + std::to_string(file / 10 % 10) + "/f" + std::to_string(file) +
           ".bin";
}

fs::path StagedFileOf(const INSTALLED_APP& app, int file) {
    return app.StagingFolder() / fs::u8path(std::string(StagedNameOf(UTF8_TEXT(TargetOf(file)))));
}

// Mostly small files and some of several copy blocks, so that a copy across
// volumes is worth killing in the middle of.
std::size_t SizeOf(int file) { return file % 97 == 0 ? 150000 : 300 + static_cast<std::size_t>(file) * 37 % 4000; }

// Self-checking content: a header naming the file, its generation and its
// length, then filler that depends on the generation: a torn, swapped or
// stale file never matches.
std::string Header(int file, int generation) {
    return "file " + std::to_string(file) + " generation " + std::to_string(generation) + " length " +
           std::to_string(SizeOf(file)) + "\n";
}

std::string ContentOf(int file, int generation) {
    const std::string header = Header(file, generation);
    std::string bytes(SizeOf(file), '\0');
    header.copy(&bytes[0], header.size());
    for (std::size_t i = header.size(); i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + (static_cast<std::size_t>(generation) * 7 + i) % 26);
    return bytes;
}

// The generation of a whole, intact content; nothing for a missing, torn or foreign one.
std::optional<int> GenerationOf(int file, const std::optional<std::string>& bytes, int newest) {
    if (!bytes) return std::nullopt;
    for (const int generation : {newest, newest - 1})
        if (bytes->compare(0, bytes->find('\n') + 1, Header(file, generation)) == 0 &&
            *bytes == ContentOf(file, generation))
            return generation;
    return std::nullopt;
}

std::string Describe(const std::optional<std::string>& bytes) {
    if (!bytes) return "missing";
    return std::to_string(bytes->size()) + " bytes, starting " + bytes->substr(0, bytes->find('\n'));
}

// The staged files left to move; kFiles before the step, 0 once it is through.
int StagedLeft(const INSTALLED_APP& app) {
    int left = 0;
    std::error_code error;
    for (fs::directory_iterator it(app.StagingFolder(), error), end; !error && it != end; it.increment(error))
        if (it->path().filename() != "config.xml") ++left;
    return left;
}

// What stands in the data tree besides the targets, their folders and the
// test host's own files: temporary files of a move.
std::vector<std::string> Strays(const INSTALLED_APP& app, const std::set<std::string>& targets) {
    std::vector<std::string> strays;
    const TREE tree = TreeOf(app.Data(), {app.Data() / "host-log.txt", app.Data() / "host-plan.txt",
                                          app.Data() / "data.run", app.Data() / "META-INF"});
    for (const auto& [path, content] : tree)
        if (content != "<folder>" && targets.count(path) == 0) strays.push_back(path);
    return strays;
}

struct TALLY {
    int before = 0;       // nothing moved yet
    int between = 0;      // some targets new, some old
    int afterMoves = 0;   // every target new, the staging folder not yet gone
    int afterEnd = 0;     // the launcher had ended
    int insideAMove = 0;  // a temporary file stood, or a moved file's source was still staged
};

// base: where the install folder lies; natively the per-user folder lies in
// the system's temporary folder, under wine in the prefix.
void KillAtEveryPoint(const fs::path& base, const char* name) {
    INSTALLED_APP app(UniqueName("app"), "app", base);
    std::vector<std::string> listed;
    for (int file = 0; file < kFiles; ++file) {
        listed.push_back(TargetOf(file));
        WriteBytes(app.Data() / TargetOf(file), ContentOf(file, 0));
    }
    const std::set<std::string> targets(listed.begin(), listed.end());
    const std::string manifest = ManifestOf(listed);
    TALLY tally;

    // Each round stages the next generation over the last one, kills the
    // launcher once a share of the files has moved, checks, and runs it again.
    for (int point = 0; point < kKillPoints; ++point) {
        const int generation = point + 1;
        for (int file = 0; file < kFiles; ++file)
            WriteBytes(StagedFileOf(app, file), ContentOf(file, generation));
        WriteBytes(app.Manifest(), manifest);
        // Kill point k of n: once (2k + 1) / 2n of the files have moved.
        const int moved = kFiles * (2 * point + 1) / (2 * kKillPoints);

        {
            RUNNING_PROGRAM launcher = app.Start();
            const bool reached =
                PollUntil(kBound, [&] { return kFiles - StagedLeft(app) >= moved || launcher.Wait(0).has_value(); });
            ASSERT_TRUE(reached) << name << ": the launcher never got past " << moved << " files";
            if (launcher.Wait(0)) ++tally.afterEnd;
            launcher.Kill();
        }

        int fresh = 0, stillStaged = 0;
        for (int file = 0; file < kFiles; ++file) {
            const std::string target = TargetOf(file);
            const std::optional<std::string> bytes = ReadBytes(app.Data() / target);
            const std::optional<int> found = GenerationOf(file, bytes, generation);
            ASSERT_TRUE(found) << name << ", kill point " << point << ": " << target << " holds " << Describe(bytes);
            if (*found != generation) continue;
            ++fresh;
            if (fs::exists(StagedFileOf(app, file))) ++stillStaged;
        }
        const std::size_t strays = Strays(app, targets).size();
        if (strays > 0 || stillStaged > 0) ++tally.insideAMove;
        if (fresh == 0) ++tally.before;
        else if (fresh < kFiles) ++tally.between;
        else if (fs::exists(app.StagingFolder())) ++tally.afterMoves;

        EXPECT_EQ(app.Run(), ExitStatusOf(EXIT_DONE)) << name << ", kill point " << point;
        for (int file = 0; file < kFiles; ++file) {
            const std::optional<std::string> bytes = ReadBytes(app.Data() / TargetOf(file));
            ASSERT_EQ(GenerationOf(file, bytes, generation), generation)
                << name << ", after kill point " << point << ": " << TargetOf(file) << " holds " << Describe(bytes);
        }
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << name << ", after kill point " << point;
        EXPECT_EQ(Strays(app, targets), std::vector<std::string>{}) << name << ", after kill point " << point;
    }
    // A kill test that never killed in the middle of the update proves little.
    EXPECT_GT(tally.between, 0) << name;
    std::printf("%s: %d kill points over %d files: %d before the first move, %d between moves, %d after the last "
                "move, %d after the end; %d inside a move\n",
                name, kKillPoints, kFiles, tally.before, tally.between, tally.afterMoves, tally.afterEnd,
                tally.insideAMove);
}

TEST(KilledInTheMiddle, OnOneVolume) {
    if (kOnWindows) GTEST_SKIP() << "natively only: under wine the case across drives runs, to keep the run short";
    KillAtEveryPoint(fs::temp_directory_path(), "one volume");
}

TEST(KilledInTheMiddle, AcrossVolumes) { KillAtEveryPoint(OtherVolume(), "two volumes"); }

}  // namespace
