// The docs' lists of words against the words the programs write: every verdict
// the launcher records and inspect gives (VerdictName, whose values run on
// without gaps until "unknown") is in each list, and each list holds no other.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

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

}  // namespace
