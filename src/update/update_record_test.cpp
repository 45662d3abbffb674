#include "update/update_record.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/test_support.h"

namespace {

// The record of one step.
std::string Framed(const std::string& lines, const std::string& closing) {
    return std::string(kUpdateRecordVersion) + "\nstep 1 per-file\n" + lines + closing + "\n";
}

TEST(UpdateRecord, OneLinePerEntryInOrderAndACountingClosingLine) {
    UPDATE_RECORD record;
    record.Begin();
    record.Moved("a.txt");
    record.Kept(32, "img/b c.png");
    record.Skipped("climbs-to-a-parent", 0, "../x");
    record.Skipped("failed", 5, "d.txt");
    EXPECT_EQ(record.Text(true), Framed("moved 0 a.txt\nkept 32 img/b c.png\nclimbs-to-a-parent 0 ../x\nfailed 5 d.txt\n",
                                        "end moved=1 removed=0 kept=1 skipped=2 restart=yes"));
    // Kept entries that could not stay after all count as failed, with their error.
    record.KeptLost();
    EXPECT_EQ(record.Text(false), Framed("moved 0 a.txt\nfailed 32 img/b c.png\nclimbs-to-a-parent 0 ../x\nfailed 5 d.txt\n",
                                         "end moved=1 removed=0 kept=0 skipped=3 restart=no"));
}

// Each step's lines follow the step before's, each step with its mode and
// counts; the first was followed by a restart, and the last as given.
TEST(UpdateRecord, EveryStepOfTheRunInOrder) {
    UPDATE_RECORD record;
    EXPECT_FALSE(record.Begun());
    record.Begin(kWholeMode);
    record.Moved("a.txt");
    record.Removed("old.dll");
    record.Kept(32, "b.txt");
    record.Begin();
    record.Kept(33, "b.txt");
    const std::string lines = std::string(kUpdateRecordVersion) +
                              "\nstep 1 whole\nmoved 0 a.txt\nremoved 0 old.dll\nkept 32 b.txt\n"
                              "end moved=1 removed=1 kept=1 skipped=0 restart=yes\n"
                              "step 2 per-file\nkept 33 b.txt\n";
    EXPECT_EQ(record.Text(false), lines + "end moved=0 removed=0 kept=1 skipped=0 restart=no\n");
    EXPECT_EQ(record.Text(true), lines + "end moved=0 removed=0 kept=1 skipped=0 restart=yes\n");
    const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(record.Text(false));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->steps.size(), 2u);
    ASSERT_EQ(read->entries.size(), 4u);
    EXPECT_EQ(read->steps[0].mode, "whole");
    EXPECT_EQ(read->steps[1].mode, "per-file");
    EXPECT_EQ(read->entries[0].step, 1u);
    EXPECT_EQ(read->entries[2].step, 1u);
    EXPECT_EQ(read->entries[3].step, 2u);
    EXPECT_EQ(read->entries[3].error, 33u);
    // The run's counts: moved and removed in any step, kept by the last, a restart after any.
    EXPECT_EQ(read->moved, 1u);
    EXPECT_EQ(read->removed, 1u);
    EXPECT_EQ(read->kept, 1u);
    EXPECT_EQ(read->skipped, 0u);
    EXPECT_TRUE(read->restart);
    EXPECT_FALSE(read->steps[1].restart);
    // A run makes two steps at most, and no host starts after the second.
    EXPECT_FALSE(ParseUpdateRecord(record.Text(true)).has_value());
}

// Why an update did not land: one held-back line before the closing one, the
// last reason given, its text escaped as a target is.
TEST(UpdateRecord, AHeldBackUpdateSaysWhy) {
    UPDATE_RECORD record;
    record.Begin(kWholeMode);
    record.Kept(0, "a.txt");
    record.Kept(32, "version.txt");
    record.HeldBack("another-launcher", 0, "");
    record.HeldBack("kept", 32, "version.txt\n");
    const std::string text = record.Text(false);
    EXPECT_EQ(text, std::string(kUpdateRecordVersion) +
                        "\nstep 1 whole\nkept 0 a.txt\nkept 32 version.txt\nheld-back kept 32 version.txt%0A\n"
                        "end moved=0 removed=0 kept=2 skipped=0 restart=no\n");
    const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->steps[0].heldBackWord, "kept");
    EXPECT_EQ(read->steps[0].heldBackError, 32u);
    EXPECT_EQ(read->steps[0].heldBackText, "version.txt\n");
}

// Every byte the record escapes stands in the written text as "%" and two
// upper-case hex digits, and never raw; every other byte stands as it is.
TEST(UpdateRecord, EachEscapedByteIsWrittenEscapedAndNoOtherIs) {
    for (int byte = 0; byte < 256; ++byte) {
        const bool escaped = byte < 0x20 || byte == 0x7F || byte == '%';
        EXPECT_EQ(EscapedInTheRecord(static_cast<unsigned char>(byte)), escaped) << byte;
        UPDATE_RECORD record;
        record.Begin();
        record.Moved(UTF8_TEXT(std::string("a") + static_cast<char>(byte) + "b"));
        const std::string text = record.Text(false);
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(byte));
        const std::string line = "\nmoved 0 a" + (escaped ? std::string(hex) : std::string(1, static_cast<char>(byte))) + "b\n";
        EXPECT_NE(text.find(line), std::string::npos) << byte << ": " << text;
        // The byte itself stands nowhere else: the frame holds neither it nor its
        // escape (but for the line feeds, and letters and digits of the frame).
        if (escaped && byte != '\n') {
            EXPECT_EQ(text.find(static_cast<char>(byte)), byte == '%' ? text.find(hex) : std::string::npos) << byte;
        }
        const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(text);
        ASSERT_TRUE(read.has_value()) << byte;
        EXPECT_EQ(read->entries.at(0).target, std::string("a") + static_cast<char>(byte) + "b") << byte;
    }
}

// No target can end its line or forge another: line ends, control characters,
// DEL and "%" are escaped, and reading gives every byte back.
TEST(UpdateRecord, ATargetCannotForgeALineAndReadsBackByteForByte) {
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
    const std::vector<std::string> targets = {
        "plain.txt", "two\nlines", "end moved=9 kept=0 skipped=0 restart=yes", "%41 and %", " blanks around ",
        "\r\n\t\x7f", everyByte, ""};
    UPDATE_RECORD record;
    record.Begin();
    for (const std::string& target : targets) record.Moved(UTF8_TEXT(target));
    const std::string text = record.Text(false);
    // One line per entry, framed by the version, step and closing lines; only
    // the escapes' bytes in between.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(targets.size() + 3)) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("moved 0 two%0Alines\n"), std::string::npos) << text;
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

// Past the first bound a step counts what arrived without listing it, and
// still lists every entry that did not arrive, up to the record's own bound:
// its size stays bounded whatever the number of entries.
TEST(UpdateRecord, PastItsBoundTheRecordCountsWhatArrivedAndListsTheRest) {
    struct CASE {
        std::size_t entries;
        bool movesListed;
        bool restListed;
    } const cases[] = {{100, true, true}, {1200, true, true}, {1500, false, true}, {120000, false, true},
                       {200000, false, false}};
    const std::string target(30, 't');  // 39 and 53 bytes a line, alternately
    for (const CASE& c : cases) {
        UPDATE_RECORD record;
        record.Begin();
        for (std::size_t i = 0; i < c.entries; ++i) {
            if (i % 2 == 0) record.Moved(UTF8_TEXT(target));
            else record.Skipped("staged-file-missing", 0, UTF8_TEXT(target));
        }
        // The next step's lines are listed as well.
        record.Begin();
        record.Skipped("failed", 5, "next.txt");
        const std::string text = record.Text(false);
        EXPECT_LE(text.size(), kLargestUpdateRecord) << c.entries;
        const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(text);
        ASSERT_TRUE(read.has_value()) << c.entries;
        std::size_t moved = 0, skipped = 0;
        for (const RECORDED_ENTRY& entry : read->entries)
            if (entry.step == 1) ++(entry.outcome == "moved" ? moved : skipped);
        EXPECT_EQ(moved, c.movesListed ? c.entries / 2 : 0) << c.entries;
        if (c.restListed) {
            EXPECT_EQ(skipped, c.entries / 2) << c.entries;
        } else {
            EXPECT_LT(skipped, c.entries / 2) << c.entries;
            EXPECT_GT(skipped, 0u) << c.entries;
        }
        EXPECT_EQ(read->steps[0].entriesLeftOut, !c.movesListed || !c.restListed) << c.entries;
        EXPECT_EQ(read->steps[0].moved + read->steps[0].skipped, c.entries);
        // The step after it, whatever the first did.
        const bool nextListed = c.restListed;
        EXPECT_EQ(!read->entries.empty() && read->entries.back().target == "next.txt", nextListed) << c.entries;
        EXPECT_TRUE(read->steps[0].restart);
    }
}

// A record reads only as the launcher writes one; anything else, a text that
// breaks the format anywhere, is no record at all.
TEST(UpdateRecord, WhatIsNoRecordDoesNotRead) {
    const std::string first = std::string(kUpdateRecordVersion1) + "\n";
    const std::string version = std::string(kUpdateRecordVersion2) + "\nstep 1\n";
    const std::string closing = "end moved=0 kept=0 skipped=0 restart=no\n";
    const std::string one = "end moved=1 kept=0 skipped=0 restart=no\n";
    const std::string again = "end moved=1 kept=0 skipped=0 restart=yes\n";
    // An entry line in the middle of a record that is sound around it, its
    // counts those of a moved entry or, for another word, a skipped one.
    const auto around = [&](const std::string& line) { return version + line + "\n" + one; };
    const std::string skippedOne = "end moved=0 kept=0 skipped=1 restart=no\n";
    const auto skipped = [&](const std::string& line) { return version + line + "\n" + skippedOne; };
    const std::pair<const char*, std::string> refused[] = {
        {"nothing", ""},
        {"another version", "launcher-update-record 4\nstep 1 per-file\n" + closing},
        {"the version alone", std::string(kUpdateRecordVersion) + "\n"},
        {"no closing line", version + "moved 0 a.txt\n"},
        {"a line after the closing one", version + one + "moved 0 a.txt\n"},
        {"two fields", around("moved a.txt")},
        {"an error that is no number", around("moved x a.txt")},
        {"an error past 32 bits", around("moved 99999999999 a.txt")},
        {"an error with a leading zero", around("moved 05 a.txt")},
        {"an escape cut short", around("moved 0 bad%4")},
        {"an escape of no hex digits", around("moved 0 bad%zz")},
        {"an escape in lower case", around("moved 0 a%0ab")},
        {"an escape of a byte never escaped", around("moved 0 %41.txt")},
        {"a raw CR in a target", around("moved 0 a\rb")},
        {"a raw CR at a line's end", around("moved 0 a.txt\r")},
        {"a raw tab", around("moved 0 a\tb")},
        {"a raw ESC in a target", around("moved 0 a\x1b[2Jb")},
        {"a raw DEL", around("moved 0 a\x7f")},
        {"a raw NUL", around(std::string("moved 0 a\0b", 11))},
        {"an ESC in the outcome word", around("mov\x1b[1med 0 a.txt")},
        {"an outcome the launcher never writes", skipped("copied 0 a.txt")},
        {"an outcome of another case", skipped("Moved 0 a.txt")},
        {"the verdict word of a move", skipped("move 0 a.txt")},
        {"an empty outcome", skipped(" 0 a.txt")},
        {"a restart of another word", version + "end moved=0 kept=0 skipped=0 restart=maybe\n"},
        {"a closing line cut short", version + "end moved=0 kept=0\n"},
        {"a count with a leading zero", version + "end moved=00 kept=0 skipped=0 restart=no\n"},
        {"a NUL after the closing line", version + closing + std::string(1, '\0')},
        {"the last line without its end", version + closing.substr(0, closing.size() - 1)},
    };
    for (const auto& [name, text] : refused) EXPECT_FALSE(ParseUpdateRecord(text).has_value()) << name << ": " << text;
    // Lines and counts that disagree, a step out of place, a byte where none belongs.
    const std::string two = "moved 0 a.txt\nkept 32 b.txt\n";
    for (const std::string& text : {
             version + two + "end moved=1 kept=0 skipped=0 restart=no\n",  // more entries than the counts say
             version + two + "end moved=3 kept=1 skipped=0 restart=no\n",  // fewer, but some
             version + two + "end moved=0 kept=1 skipped=1 restart=no\n",  // as many, of other outcomes
             version + two + "end moved=1 kept=1 skipped=0 restart=no\nmoved 0 c.txt\n" + one,  // a step without its line
             version + one + "step 3\n" + one,                              // steps out of order
             version + one + "step 2\n" + one,                              // a step after no restart
             version + "step 1\n" + one,                                    // a step line twice
             std::string(kUpdateRecordVersion2) + "\n" + one,                // no step line
             std::string(kUpdateRecordVersion2) + "\nstep 01\n" + one,
             first + "step 1\n" + one,                                      // a step line in version 1
             first + "moved 0 a.txt\n" + again + "moved 0 b.txt\n" + one,   // two steps in version 1
         })
        EXPECT_FALSE(ParseUpdateRecord(text).has_value()) << text;

    struct READS {
        std::string text;
        std::size_t steps, entries;
        bool leftOut;
    } const reads[] = {
        {version + closing, 1, 0, false},
        {first + closing, 1, 0, false},
        {first + "moved 0 a.txt\nfailed 5 b\xff\xfe%0A\n" + "end moved=1 kept=0 skipped=1 restart=yes\n", 1, 2, false},
        {version + "beyond-the-path-limit 0 a\nchanged-since-kept 0 b\nend moved=0 kept=0 skipped=2 restart=no\n", 1, 2,
         false},
        {version + "end moved=1000 kept=1 skipped=0 restart=yes\nstep 2\n" + two +
             "end moved=1 kept=1 skipped=0 restart=no\n", 2, 2, true},
    };
    for (const READS& r : reads) {
        const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(r.text);
        ASSERT_TRUE(read.has_value()) << r.text;
        EXPECT_EQ(read->steps.size(), r.steps) << r.text;
        EXPECT_EQ(read->entries.size(), r.entries) << r.text;
        EXPECT_EQ(read->entriesLeftOut, r.leftOut) << r.text;
    }
}

// The third version as the launcher writes it: each step's mode, the removed
// count, at most one held-back line; and what a run never writes is no record:
// three steps or more, a host started after the second step, an error beside
// a file that arrived, lines of entries that did not arrive left out of a
// record far from its bound.
TEST(UpdateRecord, TheThirdVersionReadsOnlyAsTheLauncherWritesIt) {
    const std::string head = std::string(kUpdateRecordVersion) + "\n";
    const std::string none = "end moved=0 removed=0 kept=0 skipped=0 restart=no\n";
    const std::string again = "end moved=0 removed=0 kept=0 skipped=0 restart=yes\n";
    const std::string one = "end moved=1 removed=0 kept=0 skipped=0 restart=no\n";
    std::string thousand = head;
    for (int i = 0; i < 1000; ++i) thousand += "step " + std::to_string(i + 1) + " per-file\n" + again;
    for (const std::string& text : {
             head + "step 1\n" + none,                                          // no mode
             head + "step 1 partly\n" + none,                                   // a mode never written
             head + "step 1 per-file\nend moved=0 kept=0 skipped=0 restart=no\n",  // no removed count
             head + "step 1 per-file\n" + again + "step 2 per-file\n" + again + "step 3 per-file\n" + none,
             thousand,
             head + "step 1 per-file\n" + again + "step 2 whole\n" + again,     // a host after the second step
             head + "step 1 per-file\nmoved 32 a.txt\n" + one,                 // an error beside a move
             head + "step 1 per-file\nremoved 5 a.txt\nend moved=0 removed=1 kept=0 skipped=0 restart=no\n",
             head + "step 1 per-file\nend moved=0 removed=0 kept=2 skipped=0 restart=no\n",  // kept lines left out
             head + "step 1 none\nmoved 0 a.txt\n" + one,                       // an entry without a manifest
             head + "step 1 whole\nheld-back moved 0 a.txt\n" + none,           // held back by what arrived
             head + "step 1 whole\nheld-back copied 0 a.txt\n" + none,
             head + "step 1 none\nheld-back does-not-load 5 x\n" + none,
             head + "step 1 whole\nheld-back kept 32 a\nheld-back kept 32 b\n" + none,
             head + "step 1 whole\n" + none + "held-back kept 32 a\n",
         })
        EXPECT_FALSE(ParseUpdateRecord(text).has_value()) << text;

    struct READS {
        std::string text;
        std::size_t entries;
        bool leftOut;
    } const reads[] = {
        {head + "step 1 none\nheld-back does-not-load 0 the parser stops 3 bytes in: x\n" + none, 0, false},
        {head + "step 1 per-file\nheld-back another-launcher 0 \n" + none, 0, false},
        {head + "step 1 whole\nkept 0 a\nremoves-the-host 0 data.run\nheld-back removes-the-host 0 data.run\n" +
             "end moved=0 removed=0 kept=1 skipped=1 restart=no\n", 2, false},
        {head + "step 1 per-file\nfailed 5 b\nend moved=900 removed=3 kept=0 skipped=1 restart=no\n", 1, true},
    };
    for (const READS& r : reads) {
        const std::optional<READ_UPDATE_RECORD> read = ParseUpdateRecord(r.text);
        ASSERT_TRUE(read.has_value()) << r.text;
        EXPECT_EQ(read->entries.size(), r.entries) << r.text;
        EXPECT_EQ(read->entriesLeftOut, r.leftOut) << r.text;
    }
}

// The errors the step records, by name; none for no error, nor for a number
// the reader does not know.
TEST(UpdateRecord, ErrorsHaveTheirNames) {
    const std::pair<DWORD, const char*> named[] = {
        {ERROR_FILE_NOT_FOUND, "file not found"}, {ERROR_PATH_NOT_FOUND, "path not found"},
        {ERROR_ACCESS_DENIED, "access denied"},   {ERROR_NOT_SAME_DEVICE, "another volume"},
        {ERROR_SHARING_VIOLATION, "in use"},      {ERROR_LOCK_VIOLATION, "locked"},
        {ERROR_FILE_EXISTS, "file exists"},       {ERROR_ALREADY_EXISTS, "already exists"},
        {ERROR_FILENAME_EXCED_RANGE, "name or path too long"}, {ERROR_DIR_NOT_EMPTY, "folder not empty"},
        {ERROR_INVALID_NAME, "invalid name"},     {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
    };
    for (const auto& [error, name] : named) {
        ASSERT_NE(SystemErrorName(error), nullptr) << error;
        EXPECT_STREQ(SystemErrorName(error), name) << error;
    }
    for (const DWORD none : {0u, 1u, 31u, 99999u}) EXPECT_EQ(SystemErrorName(none), nullptr) << none;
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

// Replaced whole through a temporary made new, which is left nowhere: what
// stands at a temporary name that is not the launcher's own leftover stays as
// it was, and the next name is taken.
TEST_F(WrittenRecord, ReplacesTheLastOneAndLeavesNoTemporary) {
    const std::string leftover = "launcher-update-record 2\ncut sh";
    struct CASE {
        const char* name;
        std::optional<std::string> record;  // standing before
        TREE temporaries;                    // standing before, by name; they stay but for the leftovers
        bool written;
    } const cases[] = {
        {"none before", std::nullopt, {}, true},
        {"a record before", std::string("launcher-update-record 2\nold\n"), {}, true},
        {"a temporary this launcher left", std::nullopt, {{"update.log.tmp", leftover}}, true},
        {"a version 1 temporary it left", std::nullopt, {{"update.log.tmp", "launcher-update-record 1\n"}}, true},
        {"someone else's file at the temporary name", std::nullopt, {{"update.log.tmp", "the application's"}}, true},
        {"an empty file at the temporary name", std::nullopt, {{"update.log.tmp", ""}}, true},
        {"a folder at the temporary name", std::nullopt, {{"update.log.tmp", "<folder>"}}, true},
        {"two names taken", std::string("old"), {{"update.log.tmp", "x"}, {"update.log.1.tmp", "<folder>"}}, true},
        {"every name taken", std::string("old"),
         {{"update.log.tmp", "0"}, {"update.log.1.tmp", "1"}, {"update.log.2.tmp", "2"}, {"update.log.3.tmp", "3"},
          {"update.log.4.tmp", "4"}, {"update.log.5.tmp", "5"}, {"update.log.6.tmp", "6"}, {"update.log.7.tmp", "7"},
          {"update.log.8.tmp", "8"}, {"update.log.9.tmp", "9"}},
         false},
    };
    for (const CASE& c : cases) {
        for (const auto& entry : fs::directory_iterator(temp_.Path())) RemoveTreeForcibly(entry.path());
        if (c.record) WriteBytes(Record(), *c.record);
        TREE after = c.record ? TREE{{"update.log", *c.record}} : TREE{};
        for (const auto& [name, bytes] : c.temporaries) {
            if (bytes == "<folder>") fs::create_directory(temp_.Path() / name);
            else WriteBytes(temp_.Path() / name, bytes);
            if (bytes.rfind("launcher-update-record ", 0) != 0) after[name] = bytes;
        }
        EXPECT_EQ(Write(), c.written) << c.name;
        if (c.written) after["update.log"] = record_.Text(false);
        EXPECT_EQ(TreeOf(temp_.Path()), after) << c.name;
    }
    // A folder in the record's place stays, and so does nothing else.
    for (const auto& entry : fs::directory_iterator(temp_.Path())) RemoveTreeForcibly(entry.path());
    fs::create_directories(Record() / "inside");
    EXPECT_FALSE(Write());
    EXPECT_EQ(TreeOf(temp_.Path()), (TREE{{"update.log", "<folder>"}, {"update.log/inside", "<folder>"}}));
}

// Another name of a file elsewhere at the temporary name (another application's
// record, a read-only file of the user's): the file is neither written through
// nor deleted, and the record is written beside it. Only its name stays.
TEST_F(WrittenRecord, NothingIsWrittenThroughAnotherNameOfAFile) {
    TEMP_FOLDER outside;
    const std::string theirs = "launcher-update-record 2\nstep 1\nend moved=5 kept=0 skipped=0 restart=no\n";
    for (const bool readOnly : {false, true}) {
        for (const auto& entry : fs::directory_iterator(temp_.Path())) RemoveTreeForcibly(entry.path());
        RemoveTreeForcibly(outside.Path() / "update.log");
        WriteBytes(outside.Path() / "update.log", theirs);
        if (readOnly) MakeReadOnly(outside.Path() / "update.log", true);
        fs::create_hard_link(outside.Path() / "update.log", Temporary());
        EXPECT_TRUE(Write()) << readOnly;
        EXPECT_EQ(ReadBytes(outside.Path() / "update.log"), theirs) << readOnly;
        EXPECT_EQ(ReadBytes(Temporary()), theirs) << readOnly;
        // Wine gives every file one name in its count.
        if (!kOnWindows) {
            EXPECT_EQ(fs::hard_link_count(outside.Path() / "update.log"), 2u) << readOnly;
        }
        EXPECT_EQ(ReadBytes(Record()), record_.Text(false)) << readOnly;
        EXPECT_EQ(TreeOf(temp_.Path()), (TREE{{"update.log", record_.Text(false)}, {"update.log.tmp", theirs}}))
            << readOnly;
        if (readOnly) MakeReadOnly(outside.Path() / "update.log", false);
    }
}

// A read-only record (a profile copied from read-only media) loses the
// attribute and is replaced, or the rename over it would be refused at every
// run and the record of an earlier one would stay the last. One with another
// name elsewhere keeps the attribute and stays: clearing it would change the
// file outside as well (natively: wine gives every file one name in its count).
TEST_F(WrittenRecord, AReadOnlyRecordIsReplacedUnlessItHasOtherNames) {
    TEMP_FOLDER outside;
    const std::string old = "launcher-update-record 2\nstep 1\nend moved=5 kept=0 skipped=0 restart=no\n";
    struct CASE {
        const char* name;
        bool otherName;
        bool written;
    } const cases[] = {
        {"a read-only record", false, true},
        {"a read-only record with another name outside", true, false},
    };
    for (const CASE& c : cases) {
        if (c.otherName && kOnWindows) continue;
        for (const auto& entry : fs::directory_iterator(temp_.Path())) RemoveTreeForcibly(entry.path());
        RemoveTreeForcibly(outside.Path() / "theirs");
        WriteBytes(Record(), old);
        if (c.otherName) fs::create_hard_link(Record(), outside.Path() / "theirs");
        MakeReadOnly(Record(), true);
        EXPECT_EQ(Write(), c.written) << c.name;
        EXPECT_EQ(TreeOf(temp_.Path()), (TREE{{"update.log", c.written ? record_.Text(false) : old}})) << c.name;
        if (c.otherName) {
            EXPECT_EQ(ReadBytes(outside.Path() / "theirs"), old) << c.name;
            EXPECT_EQ(fs::status(outside.Path() / "theirs").permissions() & fs::perms::owner_write, fs::perms::none)
                << c.name;
        }
    }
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
    for (const fs::path& link : {Record(), Temporary()}) {
        fs::create_symlink(outside.Path() / "file", link);
        // At the record's own name a link is left alone; at the temporary's the next name is taken.
        EXPECT_EQ(Write(), link == Temporary()) << link;
        EXPECT_EQ(ReadBytes(outside.Path() / "file"), "outside") << link;
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_FALSE(fs::exists(temp_.Path() / "update.log.1.tmp")) << link;
        fs::remove(link);
    }
    // A link to a file that reads as the launcher's own leftover is no leftover:
    // the link stays, and so does the file.
    const std::string recordLike = "launcher-update-record 2\ncut sh";
    WriteBytes(outside.Path() / "record", recordLike);
    fs::create_symlink(outside.Path() / "record", Temporary());
    EXPECT_TRUE(Write());
    EXPECT_TRUE(fs::is_symlink(Temporary()));
    EXPECT_EQ(ReadBytes(outside.Path() / "record"), recordLike);
    EXPECT_EQ(ReadBytes(temp_.Path() / "update.log.1.tmp"), std::nullopt);
    EXPECT_EQ(ReadBytes(Record()), record_.Text(false));
    fs::remove(Temporary());
    fs::remove(outside.Path() / "record");
    // A link that leads nowhere, at the temporary name, is taken as standing too.
    fs::create_symlink(outside.Path() / "nothing", Temporary());
    EXPECT_TRUE(Write());
    EXPECT_TRUE(fs::is_symlink(Temporary()));
    EXPECT_FALSE(fs::exists(outside.Path() / "nothing"));
    EXPECT_EQ(TreeOf(outside.Path()), (TREE{{"file", "outside"}}));
}

}  // namespace
