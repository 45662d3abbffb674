/*
 * Checks the update record in memory first, then on disk. The first tests build an UPDATE_RECORD,
 * compare its text with an expected one or pass it through ParseUpdateRecord, and feed the parser
 * malformed texts. The WrittenRecord tests then call WriteUpdateRecord in a temporary folder and
 * look at what stands at the record's name and the temporary name afterwards. They cover refused
 * writes as well as successful ones, since a refusal must leave what stood there as it was.
 */
#include "update/update_record.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

// Puts the version line before the entry lines and ends the closing line. Each line in lines must
// bring its own "\n", while closing comes without one.
std::string Framed(const std::string& lines, const std::string& closing) {
    return std::string(kUpdateRecordVersion) + "\n" + lines + closing + "\n";
}

TEST(UpdateRecord, OneLinePerEntryInOrderAndACountingClosingLine) {
    UPDATE_RECORD record;
    record.Begin();
    record.Moved("a.txt");
    record.Kept(32, "img/b c.png");
    record.Skipped("climbs-to-a-parent", 0, "../x");
    // An entry recorded as "failed" goes through Skipped and so counts as skipped: with the one
    // before it, that makes skipped=2.
    record.Skipped("failed", 5, "d.txt");
    EXPECT_EQ(record.Text(true), Framed("moved 0 a.txt\nkept 32 img/b c.png\nclimbs-to-a-parent 0 ../x\nfailed 5 d.txt\n",
                                        "end moved=1 kept=1 skipped=2 restart=yes"));
    // Kept entries that could not stay after all count as failed, with their error.
    record.KeptLost();
    // The kept entry changes its word but keeps its place and its error 32. Its count moves over
    // as well: kept falls from 1 to 0 and skipped rises from 2 to 3.
    EXPECT_EQ(record.Text(false), Framed("moved 0 a.txt\nfailed 32 img/b c.png\nclimbs-to-a-parent 0 ../x\nfailed 5 d.txt\n",
                                         "end moved=1 kept=0 skipped=3 restart=no"));
}

// No target can end its line or forge another: line ends, control characters,
// DEL and "%" are escaped, and reading gives every byte back.
TEST(UpdateRecord, ATargetCannotForgeALineAndReadsBackByteForByte) {
    std::string everyByte;
    // Bytes 1 to 255; a zero byte is not among them.
    for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
    // The third target copies a closing line, and "%41" would read back as "A" if its "%" were
    // written bare. The last one is empty, so its line ends right after the second blank.
    const std::vector<std::string> targets = {
        "plain.txt", "two\nlines", "end moved=9 kept=0 skipped=0 restart=yes", "%41 and %", " blanks around ",
        "\r\n\t\x7f", everyByte, ""};
    UPDATE_RECORD record;
    record.Begin();
    for (const std::string& target : targets) record.Moved(target);
    // The line count checked next is the targets plus two, for the version line and the closing
    // line. A line feed left unescaped in a target would raise it.
    const std::string text = record.Text(false);
    // One line per entry, framed; only the escapes' bytes in between.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(targets.size() + 2)) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("moved 0 two%0Alines\n"), std::string::npos) << text;
    // Only the "%" is escaped, so "%41" becomes "%2541"; reading turns "%25" back into "%" and
    // takes the "41" after it as plain text.
    EXPECT_NE(text.find("moved 0 %2541 and %25\n"), std::string::npos) << text;
    const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(text);
    ASSERT_TRUE(read.has_value()) << text;
    ASSERT_EQ(read->entries.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(read->entries[i].outcome, "moved");
        EXPECT_EQ(read->entries[i].target, targets[i]) << i;
    }
    EXPECT_EQ(read->moved, targets.size());
    EXPECT_FALSE(read->entriesLeftOut);
    EXPECT_FALSE(read->restart);
}

// Past the bound the record gives the counts alone, in bounded size whatever the
// number of entries.
TEST(UpdateRecord, PastItsBoundTheRecordGivesTheCountsAlone) {
    // Two neighbouring lines take 39 + 53 = 92 bytes. 1200 entries make 600 * 92 = 55200 bytes,
    // within the 65536 allowed, and 1500 make 750 * 92 = 69000, which is too many. The largest
    // case shows that the size stays bounded far beyond that.
    struct CASE {
        std::size_t entries;
        bool listed;
    } const cases[] = {{100, true}, {1200, true}, {1500, false}, {200000, false}};
    const std::string target(30, 't');  // 39 and 53 bytes a line, alternately
    for (const CASE& c : cases) {
        UPDATE_RECORD record;
        record.Begin();
        for (std::size_t i = 0; i < c.entries; ++i) {
            if (i % 2 == 0) record.Moved(target);
            else record.Skipped("staged-file-missing", 0, target);
        }
        const std::string text = record.Text(true);
        EXPECT_LE(text.size(), kLargestUpdateRecord) << c.entries;
        const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(text);
        ASSERT_TRUE(read.has_value()) << c.entries;
        // Past the bound no entry at all is listed, not even those that would have fitted, yet the
        // counts still add up to the full number.
        EXPECT_EQ(read->entries.size(), c.listed ? c.entries : 0) << c.entries;
        EXPECT_EQ(read->entriesLeftOut, !c.listed) << c.entries;
        EXPECT_EQ(read->moved + read->skipped, c.entries);
        EXPECT_TRUE(read->restart);
    }
}

// The texts break the format in different places: no text at all, another version, no closing
// line, a line after it, a missing or unreadable error number, an error above 32 bits, a cut or
// false escape, a closing line out of form, and a last line without its "\n".
TEST(UpdateRecord, WhatIsNoRecordDoesNotRead) {
    const std::string version = std::string(kUpdateRecordVersion) + "\n";
    const std::string closing = "end moved=0 kept=0 skipped=0 restart=no\n";
    for (const std::string& text :
         {std::string(), std::string("launcher-update-record 2\n") + closing, version, version + "moved 0 a.txt\n",
          version + closing + "moved 0 a.txt\n", version + "moved a.txt\n" + closing,
          version + "moved x a.txt\n" + closing, version + "moved 99999999999 a.txt\n" + closing,
          version + "moved 0 bad%4\n" + closing, version + "moved 0 bad%zz\n" + closing,
          version + "end moved=1 kept=0 skipped=0 restart=maybe\n", version + "end moved=1 kept=0\n",
          version + closing.substr(0, closing.size() - 1)})
        EXPECT_FALSE(ParseUpdateRecord(text).has_value()) << text;
    // The same frame with no entries does read, so the refusals above come from what each text
    // changes.
    EXPECT_TRUE(ParseUpdateRecord(version + closing).has_value());
}

class WrittenRecord : public ::testing::Test {
protected:
    // Begin() has to come first: a record that was never begun is not written, as a test below
    // shows.
    WrittenRecord() { record_.Begin(); record_.Moved("a.txt"); }
    // The restart flag is always false here, which is why the tests compare the file with
    // record_.Text(false).
    bool Write() const { return WriteUpdateRecord(LauncherPath(temp_.Path()), record_, false); }
    fs::path Record() const { return temp_.Path() / "update.log"; }
    fs::path Temporary() const { return temp_.Path() / "update.log.tmp"; }
    TEMP_FOLDER temp_;
    UPDATE_RECORD record_;
};

// Replaced whole through a temporary name, which is left nowhere.
TEST_F(WrittenRecord, ReplacesTheLastOneAndLeavesNoTemporary) {
    // For record and temporary, no value means that no file stands at that name, while an empty
    // string means a file of no bytes.
    struct CASE {
        const char* name;
        std::optional<std::string> record, temporary;  // standing before
        bool written;
    } const cases[] = {
        {"none before", std::nullopt, std::nullopt, true},
        {"a record before", std::string("launcher-update-record 1\nold\n"), std::nullopt, true},
        {"a temporary this launcher left", std::nullopt, std::string("launcher-update-record 1\ncut sh"), true},
        {"someone else's file at the temporary name", std::nullopt, std::string("the application's"), false},
        {"an empty file at the temporary name", std::nullopt, std::string(), false},
    };
    for (const CASE& c : cases) {
        // Both names are cleared so that no case sees what the one before it left.
        RemoveTreeForcibly(Record());
        RemoveTreeForcibly(Temporary());
        if (c.record) WriteBytes(Record(), *c.record);
        if (c.temporary) WriteBytes(Temporary(), *c.temporary);
        EXPECT_EQ(Write(), c.written) << c.name;
        // After a refusal the former record, or its absence, must be unchanged, and so must the
        // file at the temporary name. A cut-off temporary is replaced because it still begins with
        // the format's name; the empty one does not, so it stays.
        EXPECT_EQ(ReadBytes(Record()), c.written ? std::optional<std::string>(record_.Text(false)) : c.record) << c.name;
        EXPECT_EQ(ReadBytes(Temporary()), c.written ? std::nullopt : c.temporary) << c.name;
    }
    // A folder in the record's place stays, and so does nothing else.
    RemoveTreeForcibly(Record());
    RemoveTreeForcibly(Temporary());
    // The inner folder shows that the standing folder keeps its contents too.
    fs::create_directories(Record() / "inside");
    EXPECT_FALSE(Write());
    EXPECT_TRUE(fs::is_directory(Record() / "inside"));
    EXPECT_FALSE(fs::exists(Temporary()));
}

TEST_F(WrittenRecord, AStepThatLoadedNoManifestWritesNothing) {
    // Begin() is deliberately not called on this one.
    UPDATE_RECORD none;
    EXPECT_FALSE(WriteUpdateRecord(LauncherPath(temp_.Path()), none, true));
    EXPECT_TRUE(TreeOf(temp_.Path()).empty());
}

TEST_F(WrittenRecord, NothingIsWrittenThroughALink) {
    if (kOnWindows) GTEST_SKIP() << "links are checked on the native build";
    TEMP_FOLDER outside;
    WriteBytes(outside.Path() / "file", "outside");
    // One link stands at a time, so each name is tested alone. The link must survive as a link,
    // and the file it leads to must keep its bytes.
    for (const fs::path& link : {Record(), Temporary()}) {
        fs::create_symlink(outside.Path() / "file", link);
        EXPECT_FALSE(Write()) << link;
        EXPECT_EQ(ReadBytes(outside.Path() / "file"), "outside") << link;
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        fs::remove(link);
    }
    EXPECT_EQ(TreeOf(outside.Path()), (TREE{{"file", "outside"}}));
}

}  // namespace
