/*
 * Checks the text types in two ways. Tables of cases run searching, cutting and replacing on
 * ANSI_TEXT, and static assertions settle at build time which operations ANSI_TEXT and UTF8_TEXT
 * offer at all. The detection templates turn whether an expression compiles into a constant, so a
 * forbidden operation can be tested without breaking the build. The tests share only constant data
 * and need no order.
 */
#include "util/text.h"

#include <gtest/gtest.h>
#include <type_traits>
#include <utility>

namespace {

// Byte offsets expected from Find and FindLast for one pair; both are -1 when the needle does not
// occur.
struct SEARCH_CASE {
    const char* subject;
    const char* needle;
    std::int32_t first;
    std::int32_t last;
};

// An empty needle matches at both ends: in "abc" first is 0 and last is 3, the length. Rows where
// the two differ catch a search that runs from the wrong end.
const SEARCH_CASE kSearches[] = {
    {"", "", 0, 0},
    {"abc", "", 0, 3},
    {"ab", "abc", -1, -1},
    {"", "a", -1, -1},
    {"C:\\dir\\file.txt", "\\", 2, 6},
    {"aaa", "aa", 0, 1},  // occurrences overlap
    {"abcabc", "bc", 1, 4},
    {"abcabc", "cb", -1, -1},
    {"xAbab", "ab", 3, 3},  // case counts
    {"abcab", "ab", 0, 3},
    {"aab", "ab", 1, 1},    // a first-byte hit that fails before the real one
    {"ab", "b", 1, 1},
};

TEST(TextSearch, FindsFirstAndLastOccurrence) {
    for (const SEARCH_CASE& c : kSearches) {
        const ANSI_TEXT subject(c.subject);
        EXPECT_EQ(subject.Find(c.needle), c.first) << '"' << c.subject << "\" / \"" << c.needle << '"';
        EXPECT_EQ(subject.FindLast(c.needle), c.last) << '"' << c.subject << "\" / \"" << c.needle << '"';
    }
}

TEST(TextSearch, SubjectIsSearchedOverItsWholeLengthIncludingZeroBytes) {
    // The length 5 is passed because a plain literal would end at its first zero byte, leaving
    // only "a".
    const ANSI_TEXT subject(std::string("a\0b\0b", 5));
    EXPECT_EQ(subject.Find("b"), 2);
    EXPECT_EQ(subject.FindLast("b"), 4);
}

TEST(TextMid, ClampsEveryArgument) {
    // A negative start becomes 0 and leaves count whole, so Mid(-5, 3) gives "abc" and not an
    // empty piece. With start 1 and count INT32_MAX, start + count does not fit in a signed 32-bit
    // integer, so the end cannot be found by that sum.
    struct CASE {
        const char* subject;
        std::int32_t start, count;
        const char* piece;
    } const cases[] = {
        {"abcdef", -5, 3, "abc"}, {"abcdef", 4, 10, "ef"}, {"abcdef", 6, 1, ""},  {"abcdef", 10, 2, ""},
        {"abcdef", 2, -1, ""},    {"abcdef", 2, 0, ""},    {"abcdef", 0, 6, "abcdef"}, {"", 0, 5, ""},
        {"C:\\dir\\file.txt", 0, 6, "C:\\dir"}, {"C:\\dir\\file.txt", 0, 7, "C:\\dir\\"},
        {"abcdef", 1, INT32_MAX, "bcdef"}, {"abcdef", INT32_MIN, INT32_MIN, ""},
    };
    for (const auto& c : cases) {
        const ANSI_TEXT subject(c.subject);
        EXPECT_EQ(subject.Mid(c.start, c.count), c.piece) << c.subject << " Mid(" << c.start << ", " << c.count << ")";
    }
}

// Mid leaves its subject alone: it is callable on a constant text and gives a new one.
static_assert(std::is_same_v<decltype(std::declval<const ANSI_TEXT&>().Mid(0, 0)), ANSI_TEXT>);

TEST(TextMid, CountsBytesNotCharactersAndKeepsZeroBytes) {
    const ANSI_TEXT subject(std::string("a\0b\0c", 5));
    EXPECT_EQ(subject.Mid(1, 3), std::string("\0b\0", 3));
    EXPECT_EQ(subject.Mid(3, 10), std::string("\0c", 2));
}

TEST(TextReplaceAll, ReplacesUntilNoOccurrenceIsLeft) {
    // A single left-to-right pass would fail two rows: "aaaa" has to go through "aaa" and "aa" to
    // "a", and "aab" through "ab" to "b".
    struct CASE {
        const char* subject;
        const char* from;
        const char* to;
        const char* result;
    } const cases[] = {
        {"a/b/c", "/", "\\", "a\\b\\c"},
        {"fonts/x.ttf", "/", "$", "fonts$x.ttf"},
        {"plain", "/", "\\", "plain"},
        {"", "/", "\\", ""},
        {"aaaa", "aa", "a", "a"},  // a replacement forms a new occurrence
        {"aab", "ab", "b", "b"},
        {"//", "/", "", ""},
        {"a/b", "/", "--", "a--b"},
    };
    for (const auto& c : cases) {
        ANSI_TEXT subject(c.subject);
        EXPECT_EQ(&subject.ReplaceAll(c.from, c.to), &subject);
        EXPECT_EQ(subject, c.result) << c.subject << ": " << c.from << " -> " << c.to;
    }
}

TEST(TextReplaceAll, RefusesArgumentsThatWouldNeverEnd) {
    // An empty needle is found in any text, and a replacement that contains the needle puts back
    // what it removes, so repeating until none is left would not stop. Such calls leave the
    // subject unchanged.
    ANSI_TEXT subject("a/b");
    subject.ReplaceAll("", "x");
    EXPECT_EQ(subject, "a/b");
    subject.ReplaceAll("/", "//");
    EXPECT_EQ(subject, "a/b");
    subject.ReplaceAll("/", "x/y");
    EXPECT_EQ(subject, "a/b");
}

TEST(TextConcatenation, BuildsPathsByPlainJoining) {
    const ANSI_TEXT root("C:\\x\\");
    EXPECT_EQ(root + "\\Local Store", "C:\\x\\\\Local Store");  // doubled backslashes stay
    EXPECT_EQ("id:" + ANSI_TEXT("a"), "id:a");
    EXPECT_EQ(root + ANSI_TEXT("y"), "C:\\x\\y");
}

// What the types refuse to compile: a conversion between the two kinds but the
// one in util/code_page.h, and a byte search a path would be cut by.
template <typename T, typename = void> struct SEARCHES_BYTES : std::false_type {};
// Chosen only when its expression is well formed for T; otherwise substitution fails without an
// error and the false primary template stands. The templates below work the same way.
template <typename T>
struct SEARCHES_BYTES<T, std::void_t<decltype(std::declval<const T&>().find('\\'))>> : std::true_type {};
template <typename T, typename = void> struct HAS_BACK : std::false_type {};
template <typename T> struct HAS_BACK<T, std::void_t<decltype(std::declval<const T&>().back())>> : std::true_type {};
template <typename T, typename = void> struct HAS_RFIND : std::false_type {};
template <typename T>
struct HAS_RFIND<T, std::void_t<decltype(std::declval<const T&>().rfind('\\'))>> : std::true_type {};
template <typename T, typename = void> struct HAS_FIND_FIRST_OF : std::false_type {};
template <typename T>
struct HAS_FIND_FIRST_OF<T, std::void_t<decltype(std::declval<const T&>().find_first_of("\\"))>> : std::true_type {};
template <typename A, typename B, typename = void> struct JOINS : std::false_type {};
template <typename A, typename B>
struct JOINS<A, B, std::void_t<decltype(std::declval<const A&>() + std::declval<const B&>())>> : std::true_type {};
template <typename A, typename B, typename = void> struct COMPARES : std::false_type {};
template <typename A, typename B>
struct COMPARES<A, B, std::void_t<decltype(std::declval<const A&>() == std::declval<const B&>())>> : std::true_type {};
template <typename A, typename B, typename = void> struct ASSIGNS : std::false_type {};
template <typename A, typename B>
struct ASSIGNS<A, B, std::void_t<decltype(std::declval<A&>() = std::declval<const B&>())>> : std::true_type {};

TEST(TextKinds, ManifestTextAndCodePageTextNeverMix) {
    // is_constructible also counts explicit constructors, so this rules out a written-out
    // conversion as well as an implicit one.
    static_assert(!std::is_constructible_v<ANSI_TEXT, const UTF8_TEXT&>);
    static_assert(!std::is_constructible_v<UTF8_TEXT, const ANSI_TEXT&>);
    static_assert(!ASSIGNS<ANSI_TEXT, UTF8_TEXT>::value && !ASSIGNS<UTF8_TEXT, ANSI_TEXT>::value);
    static_assert(!JOINS<ANSI_TEXT, UTF8_TEXT>::value && !JOINS<UTF8_TEXT, ANSI_TEXT>::value);
    static_assert(!COMPARES<ANSI_TEXT, UTF8_TEXT>::value && !COMPARES<UTF8_TEXT, ANSI_TEXT>::value);
    // Each kind with itself and with literals, as paths and targets are built.
    static_assert(JOINS<ANSI_TEXT, ANSI_TEXT>::value && JOINS<UTF8_TEXT, UTF8_TEXT>::value);
    // Without checks that must hold, a trait that is false for everything would pass the refusals
    // above.
    static_assert(JOINS<ANSI_TEXT, const char*>::value && COMPARES<UTF8_TEXT, const char*>::value);
    EXPECT_EQ(UTF8_TEXT("a") + "/" + UTF8_TEXT("b"), "a/b");
}

TEST(TextKinds, CodePageTextHidesTheByteSearches) {
    // In code page 932 the character 83 5C ends in the backslash's byte, so a byte-wise find would
    // report a separator in the middle of it.
    static_assert(!SEARCHES_BYTES<ANSI_TEXT>::value && !HAS_BACK<ANSI_TEXT>::value);
    static_assert(!HAS_RFIND<ANSI_TEXT>::value && !HAS_FIND_FIRST_OF<ANSI_TEXT>::value);
    // UTF-8 hides no ASCII byte inside a character: its searches stay.
    static_assert(SEARCHES_BYTES<UTF8_TEXT>::value && HAS_BACK<UTF8_TEXT>::value);
    EXPECT_EQ(UTF8_TEXT("d/x").find('/'), 1u);
}

}  // namespace
