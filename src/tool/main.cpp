// launcher-tool: for the people who ship updates. make-update builds a staged
// update from two releases; inspect tells what the launcher would do at its
// next start. Both apply the launcher's own rules, from its own code.
#include <cstdio>
#include <cstring>

#include "core/locations.h"
#include "names/windows_names.h"
#include "platform/platform.h"
#include "tool/inspection.h"
#include "tool/inspection_report.h"
#include "tool/make_update.h"
#include "tool/tool_text.h"
#include "util/ansi_path.h"
#include "util/byte_buffer.h"

namespace {

const char kUsage[] =
    "usage: launcher-tool make-update OLD NEW OUT [--per-file] [--keep-removed] [--quiet | --json]\n"
    "       launcher-tool inspect INSTALL [--appdata DIR] [--json]\n"
    "       launcher-tool --version\n"
    "       launcher-tool --help | -h | help, or COMMAND --help, help COMMAND\n";

const char kMakeUpdateUsage[] =
    "usage: launcher-tool make-update OLD NEW OUT [--per-file] [--keep-removed] [--quiet | --json]\n"
    "  OLD, NEW: the data folders of two releases (the folders that hold data.run and META-INF)\n"
    "  OUT: an empty or missing folder outside both; it receives each file of NEW that is new or\n"
    "       changed under its staged name, and config.xml listing them, then a removal for each\n"
    "       file and folder of OLD that NEW lacks: the update for Local Store\\update\n"
    "  --per-file: the launcher applies the update file by file (by default whole or not at all)\n"
    "  --keep-removed: no removals; what NEW lacks stays, with a warning for each file\n"
    "  --quiet: no line per staged file or removal, only the summary (warnings still on standard error)\n"
    "  --json: one JSON document on standard output: what is staged and removed, every warning\n"
    "          with its name, or the refusals\n";

const char kInspectUsage[] =
    "usage: launcher-tool inspect INSTALL [--appdata DIR] [--json]\n"
    "  INSTALL: the install folder (the one that holds the launcher and data)\n"
    "  --appdata DIR, --appdata=DIR: the AppData folder the launcher would read (else the environment's)\n"
    "  --json: one JSON document in place of the lines\n";

bool AsksForHelp(const char* word) { return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0; }

// Help that was asked for is the command's result, so it goes to standard output and returns
// TOOL_DONE; Usage gives the same texts on standard error with TOOL_USAGE.
int Help(const char* usage) {
    std::fputs(usage, stdout);
    return TOOL_DONE;
}

// Says what is wrong with the command line, then gives the usage, on standard error.
int Usage(const char* usage, const ANSI_TEXT& why = ANSI_TEXT()) {
    // Without a reason, as when no command is given, the usage stands alone.
    if (!why.empty()) Complain(why);
    std::fputs(usage, stderr);
    return TOOL_USAGE;
}

ANSI_TEXT NotUnderstood(const char* argument) { return "not understood: " + Printable(argument); }

int MakeUpdateCommand(int count, char** arguments) {
    // A pass of its own, so that --help wins wherever it stands, even after a word the second pass
    // would refuse.
    for (int i = 0; i < count; ++i)
        if (AsksForHelp(arguments[i])) return Help(kMakeUpdateUsage);
    MAKE_UPDATE_OPTIONS options;
    // Points at the option fields in the order OLD, NEW, OUT, so that each free word fills the
    // next one while options may stand between them: of "A --quiet B C", A becomes oldFolder, B
    // newFolder and C outFolder. The fields point into argv's own text, which lasts as long as the
    // program runs.
    const char** const folders[] = {&options.oldFolder, &options.newFolder, &options.outFolder};
    int given = 0;
    for (int i = 0; i < count; ++i) {
        const char* const word = arguments[i];
        // Known options come before the test for a leading dash, which refuses the other words of
        // that form; a lone "-" passes it and counts as a folder. The test given < 3 keeps the
        // index inside folders, so a fourth folder is refused.
        if (std::strcmp(word, "--per-file") == 0) options.perFile = true;
        else if (std::strcmp(word, "--keep-removed") == 0) options.keepRemoved = true;
        else if (std::strcmp(word, "--quiet") == 0) options.quiet = true;
        else if (std::strcmp(word, "--json") == 0) options.json = true;
        else if (word[0] == '-' && word[1] != '\0') return Usage(kMakeUpdateUsage, NotUnderstood(word));
        else if (given < 3) *folders[given++] = word;
        else return Usage(kMakeUpdateUsage, NotUnderstood(word));
    }
    if (given < 3) return Usage(kMakeUpdateUsage, "make-update needs three folders, OLD, NEW and OUT; " + Number(given) + " given");
    // Tested after the loop, so that the order of the two options makes no difference.
    if (options.quiet && options.json)
        return Usage(kMakeUpdateUsage, "--quiet and --json together: --json already writes no line per file; give one");
    return MakeUpdate(options);
}

int InspectCommand(int count, char** arguments) {
    for (int i = 0; i < count; ++i)
        if (AsksForHelp(arguments[i])) return Help(kInspectUsage);
    // Null means not given, for both pointers; a second INSTALL is refused because the first has
    // made this one non-null.
    const char* install = nullptr;
    const char* appDataArgument = nullptr;
    bool json = false;
    // An array and not a pointer, because sizeof must count its characters: 11 with the final
    // null, so sizeof - 1 is the 10 of the prefix. For "--appdata=C:\X" the folder starts at index
    // 10, "C:\X".
    const char kAppDataIs[] = "--appdata=";
    for (int i = 0; i < count; ++i) {
        // The order of the branches matters. A bare --appdata takes the next word whatever it is,
        // and ++i keeps that word from being read again as an option or INSTALL. The exact
        // "--appdata=" must be caught before the prefix test, which would accept it with an empty
        // folder. If --appdata is given more than once, the last one counts.
        if (std::strcmp(arguments[i], "--json") == 0) json = true;
        else if (std::strcmp(arguments[i], "--appdata") == 0 && i + 1 < count) appDataArgument = arguments[++i];
        else if (std::strcmp(arguments[i], "--appdata") == 0 || std::strcmp(arguments[i], kAppDataIs) == 0)
            return Usage(kInspectUsage, "--appdata needs a folder: the AppData folder the launcher would read, as "
                                        "--appdata DIR or --appdata=DIR");
        else if (std::strncmp(arguments[i], kAppDataIs, sizeof kAppDataIs - 1) == 0)
            appDataArgument = arguments[i] + sizeof kAppDataIs - 1;
        else if (install == nullptr && arguments[i][0] != '-') install = arguments[i];
        else return Usage(kInspectUsage, NotUnderstood(arguments[i]));
    }
    if (install == nullptr) return Usage(kInspectUsage, "inspect needs INSTALL, the install folder");
    const ANSI_TEXT installFolder = FolderArgument(install);
    // An empty installFolder means the argument has no usable form; it is treated like a missing
    // path without asking the system.
    const DWORD attributes = installFolder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(installFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ANSI_TEXT why = ANSI_TEXT("refused: INSTALL is not a folder: ") + Printable(install);
        // Where long paths are off, the system reaches no path above the limit.
        if (installFolder.size() > kLongestShortPath)
            why += " (or the system cannot reach it: its path has " + Number(installFolder.size()) +
                   " characters, and without long paths the system takes " + Number(kLongestShortPath) +
                   " at most)";
        Complain(why);
        return TOOL_REFUSED;
    }
    // A release's data folder in place of its install folder: the launcher would look for data\data.
    // By characters: a folder ending in ソ (83 5C in 932) does not end in a separator.
    const ANSI_TEXT withSlash = WithFinalSeparator(installFolder);
    // Both signs are needed: a folder that holds META-INF and also something named data goes on to
    // the inspection.
    const DWORD inner = GetFileAttributesA((withSlash + "META-INF").c_str());
    if (inner != INVALID_FILE_ATTRIBUTES && (inner & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        GetFileAttributesA((withSlash + "data").c_str()) == INVALID_FILE_ATTRIBUTES) {
        // The parent of a data folder is the install folder, so the refusal can name the path to
        // give.
        const ANSI_TEXT parent = ParentOf(installFolder);
        Complain("refused: INSTALL is a release's data folder (it holds META-INF and no data folder): give the install "
                 "folder, the one that holds the launcher and data, " + Printable(UserPath(parent)));
        return TOOL_REFUSED;
    }
    BYTE_BUFFER buffer;
    // Without --appdata, the value the launcher itself would read.
    ANSI_TEXT appData = ReadEnvironmentVariable(buffer, "AppData");
    // Only the argument is checked. An empty value from the environment goes on to Inspect as it
    // is, while a given folder that comes out empty is refused, not replaced by the environment's.
    if (appDataArgument != nullptr) {
        appData = FolderArgument(appDataArgument);
        if (appData.empty()) {
            Complain(ANSI_TEXT("refused: --appdata has no Windows form: ") + Printable(appDataArgument));
            return TOOL_REFUSED;
        }
    }
    // The install folder goes in with its final separator, the AppData folder as it was read or
    // converted.
    const INSPECTION inspection = Inspect(withSlash, appData);
    // Whatever the inspection finds, the result is TOOL_DONE; what it found is told by the report
    // alone.
    std::fputs((json ? JsonReport(inspection) : PlainReport(inspection)).c_str(), stdout);
    return TOOL_DONE;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come first: the tests below read argv[1].
    if (argc < 2) return Usage(kUsage);
    // "help" and "help COMMAND" as --help and COMMAND --help.
    if (std::strcmp(argv[1], "help") == 0) {
        if (argc == 2) return Help(kUsage);
        if (argc == 3 && std::strcmp(argv[2], "make-update") == 0) return Help(kMakeUpdateUsage);
        if (argc == 3 && std::strcmp(argv[2], "inspect") == 0) return Help(kInspectUsage);
        return Usage(kUsage, NotUnderstood(argv[2]));
    }
    // The commands get the words after their own name: for "make-update A B C" argc is 5, so count
    // is 3 and arguments[0] is A.
    if (std::strcmp(argv[1], "make-update") == 0) return MakeUpdateCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "inspect") == 0) return InspectCommand(argc - 2, argv + 2);
    // Only as the single word; after a command, --help is found by the command's own first pass.
    if (argc == 2 && AsksForHelp(argv[1])) return Help(kUsage);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        // The literals are joined at compile time, so LAUNCHER_VERSION must be a macro for a
        // string literal.
        std::fputs("launcher-tool " LAUNCHER_VERSION "\n", stdout);
        return TOOL_DONE;
    }
    return Usage(kUsage, NotUnderstood(argc == 2 ? argv[1] : argv[2]));
}
