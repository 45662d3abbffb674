#include "update/update_journal.h"

#include <string_view>

#include "platform/platform.h"
#include "update/record_text.h"
#include "update/staged_update.h"
#include "util/links.h"
#include "util/new_file.h"
#include "util/whole_file.h"

namespace {

const char kHead[] = "launcher-whole-step 1\n";
const char* const kKinds[] = {"move", "remove", "prune"};

bool ReadLine(std::string_view line, JOURNAL_LINE& read) {
    const std::size_t kindEnd = line.find(' ');
    if (kindEnd == std::string_view::npos) return false;
    int kind = 0;
    while (kind < 3 && line.substr(0, kindEnd) != kKinds[kind]) ++kind;
    if (kind == 3) return false;
    read.kind = static_cast<JOURNAL_KIND>(kind);
    const std::size_t replacesEnd = line.find(' ', kindEnd + 1);
    const std::size_t madeEnd = replacesEnd == std::string_view::npos ? replacesEnd : line.find(' ', replacesEnd + 1);
    if (madeEnd == std::string_view::npos) return false;
    const std::string_view replaces = line.substr(kindEnd + 1, replacesEnd - kindEnd - 1);
    if (replaces != "0" && replaces != "1") return false;
    read.replaces = replaces == "1";
    const std::optional<unsigned long long> made = DecimalOf(line.substr(replacesEnd + 1, madeEnd - replacesEnd - 1));
    if (!made) return false;
    read.made = static_cast<std::size_t>(*made);
    return Unescape(line.substr(madeEnd + 1), read.target);
}

}  // namespace

ANSI_TEXT JournalPathOf(const ANSI_TEXT& asideFolder) { return asideFolder + "\\journal"; }
ANSI_TEXT CommitMarkOf(const ANSI_TEXT& asideFolder) { return asideFolder + "\\" + kCommitMarkName; }

bool WriteJournal(const ANSI_TEXT& asideFolder, bool across, const std::vector<JOURNAL_LINE>& lines) {
    ANSI_TEXT text = kHead;
    text += across ? "across 1\n" : "across 0\n";
    for (const JOURNAL_LINE& line : lines) {
        text += kKinds[static_cast<int>(line.kind)];
        text += line.replaces ? " 1 " : " 0 ";
        text += std::to_string(line.made);
        text += ' ';
        AppendEscaped(text, line.target);
        text += '\n';
    }
    NEW_FILE file;
    const bool made = file.Create(1, [&](unsigned) { return asideFolder + "\\journal.tmp"; });
    return made && file.Write(text.data(), text.size()) && file.Replace(JournalPathOf(asideFolder));
}

bool CommitJournal(const ANSI_TEXT& asideFolder) {
    const HANDLE file = CreateFileA(CommitMarkOf(asideFolder).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(file) != 0;
    return CloseHandle(file) != 0 && flushed;
}

bool ReadJournal(const ANSI_TEXT& asideFolder, JOURNAL& journal) {
    const ANSI_TEXT path = JournalPathOf(asideFolder);
    if (IsALink(path)) return false;
    std::string text;
    // The journal of the largest manifest is no larger than the manifest.
    const bool read = ReadWholeFile(path, FILE_ATTRIBUTE_NORMAL, 2 * kLargestManifest, text);
    const std::string_view head = kHead;
    if (!read || text.compare(0, head.size(), head) != 0 || text.back() != '\n') return false;
    std::string_view rest = std::string_view(text).substr(head.size());
    if (rest.rfind("across ", 0) != 0 || rest.size() < 9 || (rest[7] != '0' && rest[7] != '1') || rest[8] != '\n')
        return false;
    journal.across = rest[7] == '1';
    rest = rest.substr(9);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        JOURNAL_LINE line;
        if (!ReadLine(rest.substr(0, end), line)) return false;
        line.number = journal.lines.size();
        journal.lines.push_back(std::move(line));
        rest = rest.substr(end + 1);
    }
    return true;
}
