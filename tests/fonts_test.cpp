// The launcher's fonts end to end, on each build's real system: wine's font
// table under wine, the POSIX layer's FreeType one natively. What the launcher
// asks of the system is read from the system's own call trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/exit_codes.h"
#include "core/housekeeping_lock.h"
#include "support/call_trace.h"
#include "support/code_page.h"
#include "support/dll_overrides.h"
#include "support/font_files.h"
#include "support/installed_app.h"

namespace {

const std::vector<std::string> kTraced = {"CreateMutexA",          "FindFirstFileA",      "FindNextFileA",
                                          "FindClose",             "AddFontResourceExA",  "RemoveFontResourceExA",
                                          "SendNotifyMessageA",    "CreateProcessA",      "WaitForSingleObject",
                                          "MessageBoxA"};

// To every top-level window, waiting for none.
const std::string kNotice = "SendNotifyMessageA(0xffff, 0x1d, 0x0, 0x0)";
// The flags the launcher as built registers its fonts with (its font scope), and
// the launcher built with the other scope beside it, with that scope's flags.
const std::string kScopeFlags = LAUNCHER_TEST_FONT_SCOPE_FLAGS;
const std::string kOtherScopeLauncher = LAUNCHER_TEST_OTHER_SCOPE_LAUNCHER;
const std::string kOtherScopeFlags = LAUNCHER_TEST_OTHER_SCOPE_FLAGS;

// A 32-bit argument: wine's trace of x64 shows whole registers and stack
// slots, whose upper half is undefined.
std::string Low32(const std::string& argument) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%llx", std::stoull(argument, nullptr, 16) & 0xFFFFFFFFull);
    return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The launcher's calls as lines with what it passes and what it relies on. Of
// the folder listings only the search of the fonts folder is kept; its handle
// reads "search", the mutex's "mutex", and the process handle, which only goes
// back, is left out. Of the mutexes only the housekeeping one is kept: the
// update step's lock (two_launchers_test.cpp) takes others, whose waits are
// bounded where a process's is not.
std::vector<std::string> Lines(const std::vector<SYSTEM_CALL>& calls, const std::string& fontsFolder) {
    std::vector<std::string> lines;
    std::string search, mutex;
    for (const SYSTEM_CALL& call : calls) {
        const std::vector<std::string>& a = call.arguments;
        const std::string& f = call.function;
        if (f == "FindFirstFileA" && a.size() == 2) {
            if (a[0].rfind("\"" + fontsFolder + "\\", 0) != 0) continue;  // another folder's listing
            const bool found = call.result != "0xffffffffffffffff";
            if (found) search = call.result;
            lines.push_back(f + "(" + a[0] + ") = " + (found ? "search" : "INVALID_HANDLE_VALUE"));
        } else if ((f == "FindNextFileA" || f == "FindClose") && !a.empty()) {
            if (search.empty() || a[0] != search) continue;
            lines.push_back(f + "(search)" + (f == "FindNextFileA" ? " = " + call.result : ""));
            if (f == "FindClose") search.clear();  // a later listing may get the same handle
        } else if (f == "AddFontResourceExA" && a.size() == 3) {
            lines.push_back(f + "(" + a[0] + ", " + Low32(a[1]) + ", " + a[2] + ") = " + call.result);
        } else if (f == "RemoveFontResourceExA" && a.size() == 3) {
            lines.push_back(f + "(" + a[0] + ", " + Low32(a[1]) + ", " + a[2] + ")");  // the result is not used
        } else if (f == "SendNotifyMessageA" && a.size() == 4) {
            lines.push_back(f + "(" + a[0] + ", " + Low32(a[1]) + ", " + a[2] + ", " + a[3] + ")");  // nor this one
        } else if (f == "CreateMutexA" && a.size() == 3 && a[2].rfind("\"Local\\launcher-housekeeping-", 0) != 0) {
            continue;
        } else if (f == "WaitForSingleObject" && a.size() == 2 && a[0] != mutex && a[1] != "0xffffffff") {
            continue;
        } else if (f == "CreateMutexA" && a.size() == 3) {
            mutex = call.result;
            lines.push_back(f + "(" + a[0] + ", " + Low32(a[1]) + ", " + a[2] + ") = " + (mutex == "0x0" ? "0x0" : "mutex"));
        } else if (f == "WaitForSingleObject" && a.size() == 2 && a[0] == mutex) {
            lines.push_back(f + "(mutex, " + a[1] + ") = " + call.result);
        } else if (f == "CreateProcessA" && a.size() >= 2) {
            lines.push_back(f + "(" + a[0] + ", " + a[1] + ") = " + call.result);
        } else if (f == "WaitForSingleObject" && a.size() == 2) {
            lines.push_back(f + "(process, " + a[1] + ")");
        } else if (f == "MoveFileExA" && a.size() == 3) {
            // Only a move into the data folder, by its destination; the flags are the step's own.
            const std::string dataFolder = fontsFolder.substr(0, fontsFolder.rfind('\\'));
            if (a[1].rfind("\"" + dataFolder + "\\", 0) != 0) continue;
            lines.push_back(f + "(" + a[1] + ") = " + call.result);
        } else if (f == "MessageBoxA" && a.size() == 4) {
            lines.push_back(f + "(" + a[0] + ", " + a[1] + ", " + a[2] + ", " + a[3] + ")");
        } else {
            lines.push_back(f + " with unexpected arguments");
        }
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

std::string FontsFolder(const INSTALLED_APP& app) { return LauncherPath(app.Data() / "fonts"); }
std::string HostPath(const INSTALLED_APP& app) { return LauncherPath(app.Data() / "data.run"); }

struct TRACED_RUN {
    DWORD exitCode;
    std::vector<std::string> calls;
};

// Runs the launcher with the system's trace on.
TRACED_RUN RunTraced(const INSTALLED_APP& app) {
    CALL_TRACE trace(kTraced);
    DWORD thread = 0;
    const DWORD exitCode = app.Run(&thread);
    return {exitCode, Lines(trace.CallsOf(thread), FontsFolder(app))};
}

// The housekeeping lock, taken before the fonts: the mutex named after the id,
// tried without waiting and found free.
std::vector<std::string> LockTaken(const INSTALLED_APP& app) {
    return {"CreateMutexA(0x0, 0x0, " + Quoted(HousekeepingMutexName(app.Id())) + ") = mutex",
            "WaitForSingleObject(mutex, 0x0) = 0x0"};
}

std::vector<std::string> Launches(const INSTALLED_APP& app, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back("CreateProcessA(" + Quoted(HostPath(app)) + ", 0x0) = 0x1");
        lines.push_back("WaitForSingleObject(process, 0xffffffff)");
    }
    return lines;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

// The file names in the order the launcher handed them to the system before the first launch.
std::vector<std::string> HandedOver(const std::vector<std::string>& calls, const std::string& fontsFolder) {
    const std::string prefix = "AddFontResourceExA(\"" + fontsFolder + "\\";
    std::vector<std::string> names;
    for (const std::string& line : calls) {
        if (line.rfind("CreateProcessA(", 0) == 0) break;
        if (line.rfind(prefix, 0) == 0)
            names.push_back(line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size()));
    }
    return names;
}

// What the system is to report for each file the tests plant: a font, a
// collection of three fonts, and random bytes it must reject.
const std::map<std::string, int> kCounts = {{"bad.ttf", 0}, {"sans.ttf", 1}, {"three.ttf", 3}};

void PlantFonts(const INSTALLED_APP& app) {
    const fs::path fonts = app.Data() / "fonts";
    WriteBytes(fonts / "sans.ttf", DejaVuBytes("DejaVuSans.ttf"));
    WriteBytes(fonts / "three.ttf", TrueTypeCollection({DejaVuBytes("DejaVuSans.ttf"), DejaVuBytes("DejaVuSerif.ttf"),
                                                        DejaVuBytes("DejaVuSansMono.ttf")}));
    WriteBytes(fonts / "bad.ttf", RandomBytes(4096, 7));
}

// A registration of the fonts folder: its scan, each file (name and the fonts
// the system counts in it) handed over in the order listed, and the notice.
std::vector<std::string> Registered(const INSTALLED_APP& app, const std::vector<std::pair<std::string, int>>& files,
                                    const std::string& flags) {
    const auto path = [&](const std::string& name) { return Quoted(FontsFolder(app) + "\\" + name); };
    std::vector<std::string> expected = {"FindFirstFileA(" + path("*.ttf") + ") = search"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        expected.push_back("AddFontResourceExA(" + path(files[i].first) + ", " + flags + ", 0x0) = 0x" +
                           std::to_string(files[i].second));  // all below 10
        expected.push_back(std::string("FindNextFileA(search) = ") + (i + 1 < files.size() ? "0x1" : "0x0"));
    }
    Append(expected, {"FindClose(search)", kNotice});
    return expected;
}

// The withdrawal of what Registered handed over: one removal per font counted, then the notice.
std::vector<std::string> Withdrawn(const INSTALLED_APP& app, const std::vector<std::pair<std::string, int>>& files,
                                   const std::string& flags) {
    std::vector<std::string> expected;
    for (const auto& [name, count] : files)
        for (int i = 0; i < count; ++i)
            expected.push_back("RemoveFontResourceExA(" + Quoted(FontsFolder(app) + "\\" + name) + ", " + flags + ", 0x0)");
    expected.push_back(kNotice);
    return expected;
}

// The whole run's calls for the planted fonts, handed over in the given order
// with the given flags, around that many launches. A second launch follows an
// update step with a manifest, which the fonts are withdrawn for and
// registered again after.
std::vector<std::string> ExpectedCalls(const INSTALLED_APP& app, const std::vector<std::string>& order, int launches,
                                       const std::string& flags) {
    std::vector<std::pair<std::string, int>> files;
    for (const std::string& name : order) files.emplace_back(name, kCounts.at(name));
    std::vector<std::string> expected = LockTaken(app);
    for (int launch = 1; launch <= launches; ++launch) {
        Append(expected, Registered(app, files, flags));
        Append(expected, Launches(app, 1));
        Append(expected, Withdrawn(app, files, flags));
    }
    return expected;
}

// The listing's order is the system's own; the withdrawal must follow it.
std::vector<std::string> CheckedOrder(const TRACED_RUN& run, const INSTALLED_APP& app) {
    const std::vector<std::string> order = HandedOver(run.calls, FontsFolder(app));
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"bad.ttf", "sans.ttf", "three.ttf"})) << Joined(run.calls);
    return order;
}

// The font calls' lines with the flags from turned into to; every other line as it was.
std::vector<std::string> WithFlags(std::vector<std::string> lines, const std::string& from, const std::string& to) {
    for (std::string& line : lines) {
        if (line.rfind("AddFontResourceExA(", 0) != 0 && line.rfind("RemoveFontResourceExA(", 0) != 0) continue;
        const std::size_t at = line.rfind(", " + from + ", 0x0)");
        if (at != std::string::npos) line.replace(at, from.size() + 8, ", " + to + ", 0x0)");
    }
    return lines;
}

// Registered before the first launch and withdrawn after it, once; a restart's
// update step has them withdrawn and registered again for the second launch.
TEST(Fonts, RegisteredBeforeTheFirstLaunchAndWithdrawnAfterTheLast) {
    for (const int launches : {1, 2}) {
        INSTALLED_APP app;
        PlantFonts(app);
        if (launches == 2) app.PlanRestart(1);

        const TRACED_RUN run = RunTraced(app);
        EXPECT_EQ(run.exitCode, ExitStatusOf(EXIT_DONE));
        EXPECT_EQ(app.Launches(), launches);
        const std::vector<std::string> order = CheckedOrder(run, app);
        EXPECT_EQ(run.calls, ExpectedCalls(app, order, launches, kScopeFlags))
            << launches << " launch(es), calls seen:" << Joined(run.calls);
    }
}

// The packager's font scope (LAUNCHER_FONT_SCOPE) changes the flags of the font
// calls and nothing else: the launcher built with the other scope, run in the
// same install folder, makes the same calls in the same order.
TEST(Fonts, TheOtherFontScopeChangesTheFlagsAndNothingElse) {
    ASSERT_NE(kScopeFlags, kOtherScopeFlags);
    INSTALLED_APP app;
    PlantFonts(app);
    app.PlanRestart(1);  // the first run's launches are 1 and 2, the second run's 3 and 4
    app.PlanRestart(3);

    const TRACED_RUN asBuilt = RunTraced(app);
    EXPECT_EQ(asBuilt.exitCode, ExitStatusOf(EXIT_DONE));
    const std::vector<std::string> order = CheckedOrder(asBuilt, app);
    EXPECT_EQ(asBuilt.calls, ExpectedCalls(app, order, 2, kScopeFlags)) << Joined(asBuilt.calls);

    fs::copy_file(ProgramFolder() / kOtherScopeLauncher, app.Install() / kLauncherProgram,
                  fs::copy_options::overwrite_existing);
    const TRACED_RUN otherScope = RunTraced(app);
    EXPECT_EQ(otherScope.exitCode, ExitStatusOf(EXIT_DONE));
    EXPECT_EQ(app.Launches(), 4);
    EXPECT_EQ(otherScope.calls, WithFlags(asBuilt.calls, kScopeFlags, kOtherScopeFlags))
        << "as built:" << Joined(asBuilt.calls) << "\nwith the other scope:" << Joined(otherScope.calls);
}

// A registered font file cannot be replaced (natively the layer holds it, as
// Windows does): the fonts are withdrawn before the update step, so an update
// replacing a font under its own name arrives, and the folder is registered
// again, the new file among them, before a second launch.
// Without a second launch nothing is registered again and nothing more is
// announced; an install without fonts withdraws nothing.
TEST(Fonts, AFontAnUpdateBringsArrivesAndIsRegisteredForTheRestart) {
    const std::string serif = DejaVuBytes("DejaVuSerif.ttf");
    const std::string three = TrueTypeCollection({DejaVuBytes("DejaVuSans.ttf"), DejaVuBytes("DejaVuSerif.ttf"),
                                                  DejaVuBytes("DejaVuSansMono.ttf")});
    struct CASE {
        const char* name;
        std::optional<std::string> before;  // the installed file's bytes (none: no fonts folder), and
        int fontsBefore;                    // the fonts the system counts in them
        bool restart;
    } const cases[] = {
        {"a font replaced, with a restart", DejaVuBytes("DejaVuSans.ttf"), 1, true},
        {"a collection of three replaced by one font, with a restart", three, 3, true},
        {"a font replaced without a restart", DejaVuBytes("DejaVuSans.ttf"), 1, false},
        {"the first font, with a restart", std::nullopt, 0, true},
    };
    const std::vector<std::string> traced = [] {
        std::vector<std::string> functions = kTraced;
        functions.push_back("MoveFileExA");
        return functions;
    }();
    for (const CASE& c : cases) {
        // The per-user folder on the install's volume: the update is one move.
        INSTALLED_APP app(UniqueName("app"), "app", fs::temp_directory_path(), fs::temp_directory_path());
        if (c.before) WriteBytes(app.Data() / "fonts" / "f.ttf", *c.before);
        WriteBytes(app.StagingFolder() / "fonts$f.ttf", serif);
        WriteBytes(app.Manifest(), ManifestOf({"fonts/f.ttf"}));
        if (c.restart) WriteBytes(app.RestartMarker(), "1");

        CALL_TRACE trace(traced);
        DWORD thread = 0;
        EXPECT_EQ(app.Run(&thread), ExitStatusOf(EXIT_DONE)) << c.name;
        const std::vector<std::string> calls = Lines(trace.CallsOf(thread), FontsFolder(app));
        // Compared whole, not printed: a font's bytes would fill the log.
        EXPECT_TRUE(ReadBytes(app.Data() / "fonts" / "f.ttf") == serif) << c.name << ": the update did not arrive";
        EXPECT_FALSE(fs::exists(app.StagingFolder())) << c.name << ": something was kept";
        const std::string record = ReadBytes(app.LocalStore() / "update.log").value_or("");
        EXPECT_NE(record.find("\nmoved 0 fonts/f.ttf\n"), std::string::npos) << c.name << ": " << record;
        EXPECT_EQ(app.Launches(), c.restart ? 2 : 1) << c.name;

        const std::vector<std::pair<std::string, int>> before = {{"f.ttf", c.fontsBefore}}, after = {{"f.ttf", 1}};
        std::vector<std::string> expected = LockTaken(app);
        if (c.before) {
            Append(expected, Registered(app, before, kScopeFlags));
            Append(expected, Launches(app, 1));
            Append(expected, Withdrawn(app, before, kScopeFlags));
        } else {
            expected.push_back("FindFirstFileA(" + Quoted(FontsFolder(app) + "\\*.ttf") + ") = INVALID_HANDLE_VALUE");
            Append(expected, Launches(app, 1));
        }
        expected.push_back("MoveFileExA(" + Quoted(LauncherPath(app.Data() / "fonts" / "f.ttf")) + ") = 0x1");
        if (c.restart) {
            Append(expected, Registered(app, after, kScopeFlags));
            Append(expected, Launches(app, 1));
            Append(expected, Withdrawn(app, after, kScopeFlags));
        }
        EXPECT_EQ(calls, expected) << c.name << ", calls seen:" << Joined(calls);
    }
}

// USER32 or GDI32 that cannot be loaded (no desktop heap left, a service
// session; here wine denies them to a copy of the launcher): their delay-loaded
// calls do nothing and return 0, so no font is registered, no notice or box
// reaches anyone, and the run goes on. Without the delay-load failure hook the
// first call ended the launcher with an exception (0xC06D007E) before the host
// started.
TEST(WindowSystemMissing, TheRunGoesOnWithoutFontsNoticesOrTheBox) {
    if (!kOnWindows) GTEST_SKIP() << "only the Windows build delay-loads USER32 and GDI32";
    const std::string serif = DejaVuBytes("DejaVuSerif.ttf");
    const std::vector<std::vector<std::string>> denied = {{"gdi32"}, {"user32"}, {"user32", "gdi32"}};
    for (const std::vector<std::string>& dlls : denied) {
        const std::string name = dlls.size() == 2 ? "both" : dlls[0];
        // A name of its own, so that no other program of the prefix is denied them.
        const std::string program = UniqueName("launcher-without-" + name) + ".exe";
        const DLLS_DENIED denial(program, dlls);
        const auto run = [&](const INSTALLED_APP& app) {
            WriteBytes(app.Data() / "host-plan.txt", "");
            fs::copy_file(app.Install() / kLauncherProgram, app.Install() / program);
            return RunProgram(app.Install() / program);
        };
        {
            // Fonts, an update replacing one and a restart: two launches, the update applied.
            INSTALLED_APP app(UniqueName("app"), "app", fs::temp_directory_path(), fs::temp_directory_path());
            WriteBytes(app.Data() / "fonts" / "f.ttf", DejaVuBytes("DejaVuSans.ttf"));
            WriteBytes(app.StagingFolder() / "fonts$f.ttf", serif);
            WriteBytes(app.Manifest(), ManifestOf({"fonts/f.ttf"}));
            WriteBytes(app.RestartMarker(), "1");
            EXPECT_EQ(run(app), ExitStatusOf(EXIT_DONE)) << name;
            EXPECT_EQ(app.Launches(), 2) << name;
            EXPECT_TRUE(ReadBytes(app.Data() / "fonts" / "f.ttf") == serif) << name << ": the update did not arrive";
        }
        {
            // The descriptor does not load: the box cannot be shown, the exit code stays.
            INSTALLED_APP app;
            WriteBytes(app.Data() / "fonts" / "f.ttf", DejaVuBytes("DejaVuSans.ttf"));
            app.WriteDescriptor("<application><id>");
            EXPECT_EQ(run(app), ExitStatusOf(EXIT_CORRUPT_APPLICATION)) << name;
            EXPECT_EQ(app.Launches(), 0) << name;
        }
    }
}

// Nothing found, nothing announced: a run without fonts never needs the window system.
TEST(Fonts, WithoutFontsFolderNothingIsRegisteredAndNoNoticeIsSent) {
    INSTALLED_APP app;
    const TRACED_RUN run = RunTraced(app);
    EXPECT_EQ(run.exitCode, ExitStatusOf(EXIT_DONE));
    std::vector<std::string> expected = LockTaken(app);
    expected.push_back("FindFirstFileA(" + Quoted(FontsFolder(app) + "\\*.ttf") + ") = INVALID_HANDLE_VALUE");
    Append(expected, Launches(app, 1));
    EXPECT_EQ(run.calls, expected) << Joined(run.calls);
}

// What a found font costs at start-up: the window system and the font table
// under wine, FreeType natively. A run without fonts loads none of them.
TEST(Fonts, TheirLibrariesAreLoadedOnlyWhenAFontIsFound) {
    const std::set<std::string> fontLibraries =
        kOnWindows ? std::set<std::string>{"gdi32.dll", "user32.dll"} : std::set<std::string>{"libfreetype.so.6"};
    for (const bool withFont : {false, true}) {
        INSTALLED_APP app;
        if (withFont) WriteBytes(app.Data() / "fonts" / "sans.ttf", DejaVuBytes("DejaVuSans.ttf"));
        CALL_TRACE trace(kTraced);
        DWORD thread = 0;
        EXPECT_EQ(app.Run(&thread), ExitStatusOf(EXIT_DONE));
        std::set<std::string> loaded;
        for (const std::string& library : trace.LibrariesLoadedBy(thread))
            if (fontLibraries.count(library) != 0) loaded.insert(library);
        EXPECT_EQ(loaded, withFont ? fontLibraries : std::set<std::string>{}) << (withFont ? "a font" : "no font");
    }
}

TEST(Fonts, CorruptDescriptorRegistersNothingAndSendsNoNotice) {
    INSTALLED_APP app;
    WriteBytes(app.Data() / "fonts" / "sans.ttf", DejaVuBytes("DejaVuSans.ttf"));
    app.WriteDescriptor("<application><id>");
    const TRACED_RUN run = RunTraced(app);
    EXPECT_EQ(run.exitCode, ExitStatusOf(EXIT_CORRUPT_APPLICATION));
    // The box is the only call: no scan, no launch, no notice.
    EXPECT_EQ(run.calls, std::vector<std::string>{"MessageBoxA(0x0, \"Corrupt application.\", \"Error\", 0x10)"})
        << Joined(run.calls);
}

// Names whose characters end in "\" (表, 5C after 95) and "|" (ポ, 7C after 83)
// in code page 932 are fonts like any other there; where the code page lacks
// their characters (1252) a listing gives "?" for them, a name no file can
// have, and they are passed over. Handed over in the code page's bytes.
class FontsOnCodePage : public ::testing::TestWithParam<CODE_PAGE> {};

// The fonts folder holding a real font under each of names (UTF-8), a run at
// page: the names handed to the system, sorted, and the run's traced calls.
struct HANDED_ON_PAGE {
    std::vector<std::string> handed;
    std::vector<std::string> calls;
};
HANDED_ON_PAGE HandedOnCodePage(CODE_PAGE page, const std::vector<std::string>& names) {
    INSTALLED_APP app;
    for (const std::string& name : names)
        WriteBytes(app.Data() / "fonts" / fs::u8path(name), DejaVuBytes("DejaVuSans.ttf"));
    const ON_CODE_PAGE on(page, app);
    const TRACED_RUN run = RunTraced(app);
    EXPECT_EQ(run.exitCode, ExitStatusOf(EXIT_DONE)) << NameOf(page);
    std::vector<std::string> handed = HandedOver(run.calls, FontsFolder(app));
    std::sort(handed.begin(), handed.end());
    return {handed, run.calls};
}

TEST_P(FontsOnCodePage, NamesInTheCodePageAreRegistered) {
    const CODE_PAGE page = GetParam();
    const std::string display = "\xE8\xA1\xA8\xE7\xA4\xBA.ttf", pop = "\xE3\x83\x9D\xE3\x83\x83\xE3\x83\x97.ttf";
    const HANDED_ON_PAGE run = HandedOnCodePage(page, {display, pop, "sans.ttf"});
    std::vector<std::string> expected = {"sans.ttf"};
    if (page == CODE_PAGE::UTF8) expected = {"sans.ttf", pop, display};
    if (page == CODE_PAGE::JAPANESE) expected = {"\x83\x7C\x83\x62\x83\x76.ttf", "\x95\x5C\x8E\xA6.ttf", "sans.ttf"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(run.handed, expected) << NameOf(page) << Joined(run.calls);
}

// Names the code page lacks come from the listing by their best fit, as Windows
// lists them: on 1252 "ā.ttf" as "a.ttf" and "Ƒ.ttf" as "ƒ.ttf"; at 932 "é.ttf"
// as "e.ttf", while "ā" and "Ƒ" have none there and come as "?", passed over.
TEST_P(FontsOnCodePage, NamesTheCodePageLacksAreAskedForByTheirBestFit) {
    const CODE_PAGE page = GetParam();
    const std::string macron = "\xC4\x81.ttf", acute = "\xC3\xA9.ttf", hook = "\xC6\x91.ttf";  // ā é Ƒ
    const HANDED_ON_PAGE run = HandedOnCodePage(page, {macron, acute, hook});
    std::vector<std::string> expected = {acute, macron, hook};
    if (page == CODE_PAGE::WESTERN) expected = {"\x83.ttf", "a.ttf", "\xE9.ttf"};
    if (page == CODE_PAGE::JAPANESE) expected = {"e.ttf"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(run.handed, expected) << NameOf(page) << Joined(run.calls);
}

INSTANTIATE_TEST_SUITE_P(LegacyCodePage, FontsOnCodePage, ::testing::ValuesIn(kCodePages), CodePageTestName);

// The trace reader itself, on lines as wine writes them.
TEST(CallTrace, KeepsOneThreadsCallsToTheNamedFunctions) {
    const std::string trace =
        "0024:Call KERNEL32.FindFirstFileA(00c80610 \"Z:\\\\a b\\\\\\\"q\\\\*.ttf\",0021f8e0) ret=14000223e\n"
        "0050:Call user32.SendMessageA(0000ffff,0000001d,00000000,00000000) ret=140002343\n"
        "0024:Ret  KERNEL32.FindFirstFileA() retval=0037d910 ret=14000223e\n"
        "0024:Call window proc 0000000140004BE0 (hwnd=0000000000010020,msg=WM_NULL,wp=00000000,lp=00000000)\n"
        "0024:Call gdi32.GetObjectA(00000001,00000002) ret=140002343\n"
        "0024:Ret  gdi32.GetObjectA() retval=00000000 ret=140002343\n"
        "0024:fixme:font:something\n"
        "0024:Call gdi32.AddFontResourceExA(00c94f10 \"x\\x41\\ty\",00000010,00000000) ret=14000231f\n"
        "0024:Ret  gdi32.AddFontResourceExA() retval=00000003 ret=14000231f\n"
        "0024:Call user32.SendNotifyMessageA(0000ffff,7fff0000001d,00000000,00000000) ret=140002343\n";
    const std::vector<SYSTEM_CALL> calls =
        ParseCallTrace(trace, 0x24, {"FindFirstFileA", "AddFontResourceExA", "SendNotifyMessageA"});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, "FindFirstFileA");
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"\"Z:\\a b\\\"q\\*.ttf\"", "0x21f8e0"}));
    EXPECT_EQ(calls[0].result, "0x37d910");
    EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"\"xA\ty\"", "0x10", "0x0"}));
    EXPECT_EQ(calls[1].result, "0x3");
    EXPECT_EQ(calls[2].function, "SendNotifyMessageA");
    EXPECT_EQ(calls[2].arguments, (std::vector<std::string>{"0xffff", "0x7fff0000001d", "0x0", "0x0"}));
    EXPECT_EQ(calls[2].result, "");  // still running when the trace was read
}

}  // namespace
