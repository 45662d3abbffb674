#include "tool/tool_text.h"

#include <cstdio>

#include "platform/platform.h"

ENTRY_PLAN JudgeUpFront(DATA_WAYS& ways, const STAGED_ENTRY& entry) {
    ENTRY_PLAN plan = ways.Judge(entry);
    const bool judged = plan.verdict != ENTRY_VERDICT::MOVE && plan.verdict != ENTRY_VERDICT::STAGED_FILE_MISSING;
    if (!judged && !plan.makeFolders) JudgeDestination(plan, GetFileAttributesA(entry.destination.c_str()));
    return plan;
}

const char* VerdictReason(ENTRY_VERDICT verdict) {
    switch (verdict) {
    case ENTRY_VERDICT::MOVE: return "the staged file is moved there";
    case ENTRY_VERDICT::CLIMBS_TO_A_PARENT: return "a component names a parent folder";
    case ENTRY_VERDICT::TOO_LONG: return "the path is longer than Windows can address";
    case ENTRY_VERDICT::LINK_ON_THE_WAY: return "a link stands on the way, and the launcher never moves through one";
    case ENTRY_VERDICT::FILE_IN_THE_WAY: return "a file stands where a folder of the way belongs";
    case ENTRY_VERDICT::STAGED_FILE_MISSING: return "nothing is staged under its name";
    case ENTRY_VERDICT::DESTINATION_IS_A_FOLDER: return "a folder stands at the destination, and a move never replaces one";
    case ENTRY_VERDICT::FOLDER_OVER_A_FILE: return "a folder is staged and a file stands at the destination";
    case ENTRY_VERDICT::OUTSIDE_THE_CODE_PAGE:
        return "the target holds bytes above 0x7F and the ANSI code page is not UTF-8, so they would name another file";
    case ENTRY_VERDICT::BEYOND_THE_PATH_LIMIT:
        return "the system cannot reach the path: longer than it takes while long paths are off";
    }
    return "unknown";
}

ANSI_TEXT UserPath(const ANSI_TEXT& path) { return ANSI_TEXT(UserPathOf(path.c_str())); }

ANSI_TEXT FolderArgument(const char* argument) {
    ANSI_TEXT folder(LauncherPathOf(argument));
    // A root ("\", "C:\") keeps the backslash that names it.
    while (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':') folder.pop_back();
    return folder;
}

void Complain(const ANSI_TEXT& line) { std::fprintf(stderr, "launcher-tool: %s\n", line.c_str()); }
