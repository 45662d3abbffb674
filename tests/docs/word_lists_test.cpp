// The docs' lists of words against the words the programs write: every verdict
// the launcher records and inspect gives (VerdictName, whose values run on
// without gaps until "unknown") is in each list, and each list holds no other;
// so with the names of make-update's warnings, from real runs of it.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "support/tool_run.h"
#include "update/staged_entry.h"

namespace {

// A document with every run of white space as one blank, so that a list may wrap.
std::string DocumentText(const char* relative) {
    std::ifstream file(std::string(LAUNCHER_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string flat;
    for (const char c : text.str()) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank) flat += c;
        else if (!flat.empty() && flat.back() != ' ') flat += ' ';
    }
    return flat;
}

// The words in back quotes between the end of anchor and the first `until` after it.
std::set<std::string> ListAfter(const std::string& text, const std::string& anchor, char until) {
    const std::size_t start = text.find(anchor);
    if (start == std::string::npos) return {"(no list after \"" + anchor + "\")"};
    std::set<std::string> words;
    for (std::size_t at = start + anchor.size(); at < text.size() && text[at] != until;) {
        if (text[at] != '`') {
            ++at;
            continue;
        }
        const std::size_t end = text.find('`', at + 1);
        words.insert(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return words;
}

std::set<std::string> SkipVerdicts() {
    std::set<std::string> words;
    for (int verdict = static_cast<int>(ENTRY_VERDICT::MOVE) + 1;; ++verdict) {
        const std::string name = VerdictName(static_cast<ENTRY_VERDICT>(verdict));
        if (name == "unknown") return words;
        words.insert(name);
    }
}

TEST(Docs, VerdictListsHoldTheWordsTheProgramsWrite) {
    const std::set<std::string> skips = SkipVerdicts();
    std::set<std::string> all = skips;
    all.insert(VerdictName(ENTRY_VERDICT::MOVE));
    const std::string readme = DocumentText("README.md"), json = DocumentText("docs/INSPECT_JSON.md");
    EXPECT_EQ(ListAfter(readme, "the destination it would be moved to or why it would be skipped (", ')'), skips)
        << "README.md, inspect's verdicts";
    EXPECT_EQ(ListAfter(readme, "for an entry skipped before any move, the verdict word that `inspect` gives:", '.'), skips)
        << "README.md, the record's outcomes";
    EXPECT_EQ(ListAfter(json, "| `verdict` | string |", '|'), all) << "docs/INSPECT_JSON.md, the verdict row";
}

// The words in back quotes from anchor to end that look like names (two or more
// lower-case words joined by hyphens).
std::set<std::string> NamesBetween(const std::string& text, const std::string& anchor, const std::string& end) {
    const std::size_t start = text.find(anchor), stop = text.find(end, start);
    if (start == std::string::npos || stop == std::string::npos) return {"(no paragraph at \"" + anchor + "\")"};
    const std::string paragraph = text.substr(start, stop - start);
    const std::regex name("`([a-z]+(-[a-z]+)+)`");
    std::set<std::string> names;
    for (std::sregex_iterator at(paragraph.begin(), paragraph.end(), name), last; at != last; ++at)
        names.insert((*at)[1]);
    return names;
}

// Two release trees that give every warning make-update has: the names its --json writes.
std::set<std::string> WarningNamesWritten() {
    TEMP_FOLDER temp;
    const fs::path old = temp.Path() / "old", next = temp.Path() / "new";
    // NEW's id and a target hold é, which code page 932 lacks.
    for (const auto& [data, version, id] : {std::tuple{old, "2.0", "com.example.App"},
                                            std::tuple{next, "1.0", "com.example.Caf\xC3\xA9"}}) {
        WriteBytes(data / "data.run", "host");
        WriteBytes(data / "META-INF" / "AIR" / "application.xml",
                   std::string("<application><id>") + id + "</id><versionNumber>" + version +
                       "</versionNumber></application>");
    }
    WriteBytes(next / fs::u8path("caf\xC3\xA9.txt"), "new");
    WriteBytes(old / "help" / "readme.txt", "old");
    WriteBytes(next / "help" / "ReadMe.txt", "new");
    WriteBytes(next / std::string(200, 'a'), "long");
    WriteBytes(old / "old.", "a name Windows reads as another");
    std::set<std::string> names;
    const auto run = [&](const std::vector<std::string>& options) {
        fs::remove_all(temp.Path() / "out");
        std::vector<std::string> words = {"make-update", ToolArgument(old), ToolArgument(next),
                                          ToolArgument(temp.Path() / "out"), "--json"};
        words.insert(words.end(), options.begin(), options.end());
        const TOOL_RUN made = RunTool(words);
        EXPECT_EQ(made.exitCode, 0u) << made.err;
        const nlohmann::json summary = nlohmann::json::parse(made.out);
        for (const auto& warning : summary["warnings"]) names.insert(warning["name"]);
    };
    run({});
    // Nothing changed but a file NEW lacks, kept.
    fs::remove_all(next);
    fs::copy(old, next, fs::copy_options::recursive);
    fs::remove(next / "old.");
    run({"--keep-removed"});
    return names;
}

TEST(Docs, WarningNamesAreThoseMakeUpdateWrites) {
    const std::set<std::string> written = WarningNamesWritten();
    EXPECT_EQ(written, (std::set<std::string>{"case-only-rename", "id-outside-legacy-code-pages", "long-for-short-paths",
                                              "not-removed", "nothing-changed", "removal-not-written",
                                              "target-outside-legacy-code-pages", "version-not-above"}))
        << "a warning this fixture does not give, or a new one";
    EXPECT_EQ(NamesBetween(DocumentText("README.md"), "It warns, and still writes the update, each warning with a stable name",
                           "On standard output it prints"),
              written)
        << "README.md, make-update's warnings";
}

}  // namespace
