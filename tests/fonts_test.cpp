// The launcher's private fonts end to end, on each build's real system: wine's
// font table under wine, the POSIX layer's FreeType one natively. What the
// launcher asks of the system is read from the system's own call trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/exit_codes.h"
#include "core/housekeeping_lock.h"
#include "support/call_trace.h"
#include "support/font_files.h"
#include "support/installed_app.h"

namespace {

const std::vector<std::string> kTraced = {"CreateMutexA",          "FindFirstFileA",      "FindNextFileA",
                                          "FindClose",             "AddFontResourceExA",  "RemoveFontResourceExA",
                                          "SendMessageTimeoutA",   "CreateProcessA",      "WaitForSingleObject",
                                          "MessageBoxA"};

// To every top-level window; a hung one is skipped, and each may take 2 s (0x7d0 ms).
const std::string kNotice = "SendMessageTimeoutA(0xffff, 0x1d, 0x0, 0x0, 0x2, 0x7d0, 0x0)";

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
// back, is left out.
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
            lines.push_back(f + "(" + a[0] + ", " + a[1] + ", " + a[2] + ") = " + call.result);
        } else if (f == "RemoveFontResourceExA" && a.size() == 3) {
            lines.push_back(f + "(" + a[0] + ", " + a[1] + ", " + a[2] + ")");  // the result is not used
        } else if (f == "SendMessageTimeoutA" && a.size() == 7) {
            lines.push_back(f + "(" + a[0] + ", " + Low32(a[1]) + ", " + a[2] + ", " + a[3] + ", " + Low32(a[4]) + ", " +
                            Low32(a[5]) + ", " + a[6] + ")");
        } else if (f == "CreateMutexA" && a.size() == 3) {
            mutex = call.result;
            lines.push_back(f + "(" + a[0] + ", " + Low32(a[1]) + ", " + a[2] + ") = " + (mutex == "0x0" ? "0x0" : "mutex"));
        } else if (f == "WaitForSingleObject" && a.size() == 2 && a[0] == mutex) {
            lines.push_back(f + "(mutex, " + a[1] + ") = " + call.result);
        } else if (f == "CreateProcessA" && a.size() >= 2) {
            lines.push_back(f + "(" + a[0] + ", " + a[1] + ") = " + call.result);
        } else if (f == "WaitForSingleObject" && a.size() == 2) {
            lines.push_back(f + "(process, " + a[1] + ")");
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

// The file names in the order the launcher handed them to the system.
std::vector<std::string> HandedOver(const std::vector<std::string>& calls, const std::string& fontsFolder) {
    const std::string prefix = "AddFontResourceExA(\"" + fontsFolder + "\\";
    std::vector<std::string> names;
    for (const std::string& line : calls)
        if (line.rfind(prefix, 0) == 0)
            names.push_back(line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size()));
    return names;
}

TEST(Fonts, RegisteredBeforeTheFirstLaunchAndWithdrawnAfterTheLast) {
    // What the system is to report for each file: a font, a collection of three
    // fonts, and random bytes it must reject.
    const std::map<std::string, int> counts = {{"bad.ttf", 0}, {"sans.ttf", 1}, {"three.ttf", 3}};
    for (const int launches : {1, 2}) {
        INSTALLED_APP app;
        const fs::path fonts = app.Data() / "fonts";
        WriteBytes(fonts / "sans.ttf", DejaVuBytes("DejaVuSans.ttf"));
        WriteBytes(fonts / "three.ttf", TrueTypeCollection({DejaVuBytes("DejaVuSans.ttf"),
                                                            DejaVuBytes("DejaVuSerif.ttf"),
                                                            DejaVuBytes("DejaVuSansMono.ttf")}));
        WriteBytes(fonts / "bad.ttf", RandomBytes(4096, 7));
        if (launches == 2) app.PlanRestart(1);

        const TRACED_RUN run = RunTraced(app);
        EXPECT_EQ(run.exitCode, ExitStatusOf(EXIT_DONE));
        EXPECT_EQ(app.Launches(), launches);

        // The listing's order is the system's own; the withdrawal must follow it.
        const std::vector<std::string> order = HandedOver(run.calls, FontsFolder(app));
        std::vector<std::string> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<std::string>{"bad.ttf", "sans.ttf", "three.ttf"}))
            << launches << " launch(es):" << Joined(run.calls);

        const auto path = [&](const std::string& name) { return Quoted(FontsFolder(app) + "\\" + name); };
        std::vector<std::string> expected = LockTaken(app);
        expected.push_back("FindFirstFileA(" + path("*.ttf") + ") = search");
        for (std::size_t i = 0; i < order.size(); ++i) {
            expected.push_back("AddFontResourceExA(" + path(order[i]) + ", 0x10, 0x0) = 0x" +
                               std::to_string(counts.at(order[i])));  // all below 10
            expected.push_back(std::string("FindNextFileA(search) = ") + (i + 1 < order.size() ? "0x1" : "0x0"));
        }
        Append(expected, {"FindClose(search)", kNotice});
        Append(expected, Launches(app, launches));
        for (const std::string& name : order)
            for (int i = 0; i < counts.at(name); ++i)
                expected.push_back("RemoveFontResourceExA(" + path(name) + ", 0x10, 0x0)");
        expected.push_back(kNotice);
        EXPECT_EQ(run.calls, expected) << launches << " launch(es), calls seen:" << Joined(run.calls);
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
        "0024:Call user32.SendMessageTimeoutA(0000ffff,0000001d,00000000,00000000,00000002,7fff000007d0,00000000) "
        "ret=140002343\n";
    const std::vector<SYSTEM_CALL> calls =
        ParseCallTrace(trace, 0x24, {"FindFirstFileA", "AddFontResourceExA", "SendMessageTimeoutA"});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, "FindFirstFileA");
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"\"Z:\\a b\\\"q\\*.ttf\"", "0x21f8e0"}));
    EXPECT_EQ(calls[0].result, "0x37d910");
    EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"\"xA\ty\"", "0x10", "0x0"}));
    EXPECT_EQ(calls[1].result, "0x3");
    EXPECT_EQ(calls[2].function, "SendMessageTimeoutA");
    EXPECT_EQ(calls[2].arguments,
              (std::vector<std::string>{"0xffff", "0x1d", "0x0", "0x0", "0x2", "0x7fff000007d0", "0x0"}));
    EXPECT_EQ(calls[2].result, "");  // still running when the trace was read
}

}  // namespace
