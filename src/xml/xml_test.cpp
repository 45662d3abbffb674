#include "xml/xml.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/test_support.h"
#include "xml/application_id.h"

namespace {

class XmlTest : public ::testing::Test {
protected:
    // Writes a fixture file and loads it into xml_.
    pugi::xml_parse_result Load(const std::string& bytes, std::size_t budget = SIZE_MAX) {
        const fs::path file = temp_.Path() / UniqueName("doc");
        WriteBytes(file, bytes);
        return xml_.Load(LauncherPath(file), budget);
    }
    TEMP_FOLDER temp_;
    XML xml_;
};

TEST_F(XmlTest, NothingBeforeTheFirstLoad) {
    EXPECT_FALSE(xml_.IsLoaded());
    // This is the status a pugixml result has when newly made, and it is what makes IsLoaded false
    // before a load.
    EXPECT_EQ(xml_.Result().status, pugi::status_internal_error);
    EXPECT_EQ(xml_.GetValue("id"), "");
}

// The value is the node's own first text: in "<b>inner</b>after" the word inner belongs to b, so
// the id gives "after". Names are compared with their prefix, so x:id is not id. In the last row
// the default options leave comments and processing instructions out of the tree; otherwise the
// instruction named id would be found before the element.
TEST_F(XmlTest, ValueOfTheFirstElementInDocumentOrder) {
    struct CASE {
        const char* document;
        const char* id;
    } const cases[] = {
        {"<a><id>app.one</id></a>", "app.one"},
        {"<a><id>  padded \t</id></a>", "  padded \t"},
        {"<a><id>fish &amp; chips &#x41;</id></a>", "fish & chips A"},
        {"<a><id><![CDATA[x<y\r\nz]]></id></a>", "x<y\nz"},
        {"<a><id/></a>", ""},
        {"<a><name>n</name></a>", ""},
        {"<a><b><c><id>deep</id></c></b><id>shallow</id></a>", "deep"},  // first start tag wins
        {"<a><ID>upper</ID><x:id xmlns:x='u'>prefixed</x:id><id>plain</id></a>", "plain"},
        {"<a><identity>no</identity><idx/><i>no</i><id>yes</id></a>", "yes"},  // names that start like it
        {"<a><id><b>inner</b>after</id></a>", "after"},
        {"<a><id>first<b/>second</id></a>", "first"},
        {"<id>root</id>", "root"},
        {"<?xml version='1.0'?><!-- <id>no</id> --><a><?id no?><id>yes</id></a>", "yes"},
    };
    for (const CASE& c : cases) {
        // A failed load ends the test here, since GetValue would then give an empty text that
        // could pass for a right answer in the rows expecting one.
        ASSERT_EQ(Load(c.document).status, pugi::status_ok) << c.document;
        EXPECT_EQ(xml_.GetValue("id"), c.id) << c.document;
    }
}

// The last two rows hold a complete id before the error, so a value could be found in the partial
// tree; GetValue must still give nothing. The first two parse without a syntax error but have no
// root element.
TEST_F(XmlTest, FailedLoadsGiveNoValues) {
    struct CASE {
        std::string document;
        pugi::xml_parse_status status;
    } const cases[] = {
        {"", pugi::status_no_document_element},
        {"<?xml version='1.0'?>\n<!-- only a comment -->\n", pugi::status_no_document_element},
        {"<a><id>early</id><b></a>", pugi::status_end_element_mismatch},
        {"<a><id>early</id>", pugi::status_end_element_mismatch},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(Load(c.document).status, c.status) << c.document;
        EXPECT_FALSE(xml_.IsLoaded());
        EXPECT_EQ(xml_.GetValue("id"), "") << c.document;
    }
}

TEST_F(XmlTest, MissingFileIsNotFound) {
    // Calls the object's own Load, because the fixture's would create the file first.
    EXPECT_EQ(xml_.Load(LauncherPath(temp_.Path() / "absent.xml")).status, pugi::status_file_not_found);
    EXPECT_EQ(xml_.GetValue("id"), "");
}

// The same document in UTF-16 little-endian with its byte-order mark.
std::string Utf16WithMark(const char16_t* text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t* unit = text; *unit; ++unit) {
        // Little-endian puts the low byte first: U+0438 is written as 38 04.
        bytes += static_cast<char>(*unit & 0xFF);
        bytes += static_cast<char>(*unit >> 8);
    }
    return bytes;
}

// The tree holds UTF-8 whatever the file used, so input in a recognised other encoding is
// converted: the Latin-1 byte E9 comes out as C3 A9.
TEST_F(XmlTest, DocumentBytesGiveTheIdInUtf8OrUnchanged) {
    struct CASE {
        const char* what;
        std::string bytes;
        pugi::xml_encoding encoding;
        const char* id;
    } const cases[] = {
        {"UTF-16 with its mark", Utf16WithMark(u"<a><id>\u0438\u0434</id></a>"), pugi::encoding_utf16_le,
         "\xD0\xB8\xD0\xB4"},  // "ид"
        {"UTF-8", "<a><id>\xD0\xB8\xD0\xB4</id></a>", pugi::encoding_utf8, "\xD0\xB8\xD0\xB4"},
        // 8-bit bytes without a declaration pass unchanged ("ид" in code page 1251).
        {"8-bit", "<a><id>\xE8\xE4</id></a>", pugi::encoding_utf8, "\xE8\xE4"},
        {"Latin-1 declared", "<?xml version='1.0' encoding='ISO-8859-1'?><a><id>caf\xE9</id></a>",
         pugi::encoding_latin1, "caf\xC3\xA9"},
    };
    for (const CASE& c : cases) {
        ASSERT_EQ(Load(c.bytes).status, pugi::status_ok) << c.what;
        // Checks the detection apart from the id, so a failure shows which of the two went wrong.
        EXPECT_EQ(xml_.Result().encoding, c.encoding) << c.what;
        EXPECT_EQ(xml_.GetValue("id"), c.id) << c.what;
    }
}

// The element named only stands in the first document alone, so its empty value shows that the old
// nodes are gone. The third load fails on an unclosed element, and from then on the id "two" may
// not be returned either.
TEST_F(XmlTest, SecondLoadReplacesTheFirstTree) {
    ASSERT_EQ(Load("<a><id>one</id><only>x</only></a>").status, pugi::status_ok);
    ASSERT_EQ(Load("<b><id>two</id></b>").status, pugi::status_ok);
    EXPECT_EQ(xml_.GetValue("id"), "two");
    EXPECT_EQ(xml_.GetValue("only"), "");
    EXPECT_NE(Load("<broken>").status, pugi::status_ok);
    EXPECT_EQ(xml_.GetValue("id"), "");
}

// A load within its budget loads; one past it stops as out of memory and
// loads nothing. The budget is the load's own: a load after it is not held to
// it, and neither another document alive beside it nor the loads before it
// count against it.
TEST_F(XmlTest, ALoadPastItsBudgetDoesNotLoad) {
    std::string many = "<r>";
    for (int i = 0; i < 20000; ++i) many += "<a/>";
    many += "<id>many</id></r>";
    struct CASE {
        std::string document;
        std::size_t budget;
        pugi::xml_parse_status status;
    } const cases[] = {
        {many, SIZE_MAX, pugi::status_ok},
        {many, 4 * 1024 * 1024, pugi::status_ok},
        {many, 64 * 1024, pugi::status_out_of_memory},
        {many, 0, pugi::status_out_of_memory},
        // The file's bytes count too: nothing is read past the budget.
        {"<r><id>" + std::string(100000, 'x') + "</id></r>", 50000, pugi::status_out_of_memory},
        {"<r><id>small</id></r>", 64 * 1024, pugi::status_ok},
    };
    XML beside;  // a document that stays loaded
    const fs::path besideFile = temp_.Path() / "beside.xml";
    WriteBytes(besideFile, many);
    ASSERT_EQ(beside.Load(LauncherPath(besideFile)).status, pugi::status_ok);
    for (int round = 0; round < 2; ++round) {
        for (const CASE& c : cases) {
            EXPECT_EQ(Load(c.document, c.budget).status, c.status) << c.budget << ", round " << round;
            EXPECT_EQ(xml_.IsLoaded(), c.status == pugi::status_ok);
            // No budget holds after the load: the next load without one takes what it needs.
            ASSERT_EQ(Load(many).status, pugi::status_ok);
            EXPECT_EQ(xml_.GetValue("id"), "many");
        }
        for (int i = 0; i < 100; ++i) ASSERT_EQ(Load(many, 4 * 1024 * 1024).status, pugi::status_ok);
    }
    // Nor is the tree held to it once loaded.
    ASSERT_EQ(Load("<r><id>small</id></r>", 64 * 1024).status, pugi::status_ok);
    pugi::xml_node grown = xml_.FindNode("r");
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(grown.append_child("a")) << i;
    EXPECT_EQ(beside.GetValue("id"), "many");
}

// Memory the parser has freed no longer counts: a UTF-16 document is read raw,
// converted to UTF-8 and the raw bytes freed before its tree is built, so it
// loads within the budget its UTF-8 form needs (the tree far outweighs both
// texts), not that budget and its raw bytes besides.
TEST_F(XmlTest, MemoryTheParserFreedNoLongerCounts) {
    std::string utf8 = "<r>";
    for (int i = 0; i < 20000; ++i) utf8 += "<a/>";
    utf8 += "<id>wide</id></r>";
    std::string utf16 = "\xFF\xFE";  // little-endian, with its mark
    for (const char c : utf8) utf16 += std::string{c, '\0'};
    // The smallest budget a document loads within.
    const auto smallest = [&](const std::string& bytes) {
        std::size_t fails = 0, loads = 64u * 1024 * 1024;
        while (loads - fails > 1) {
            const std::size_t middle = fails + (loads - fails) / 2;
            (Load(bytes, middle).status == pugi::status_ok ? loads : fails) = middle;
        }
        return loads;
    };
    const std::size_t narrow = smallest(utf8), wide = smallest(utf16);
    ASSERT_GT(narrow, 8 * utf8.size()) << "the tree should outweigh the texts";
    EXPECT_LT(wide, narrow + 4096) << "the raw UTF-16 bytes (" << utf16.size() << ") counted after they were freed";
    ASSERT_EQ(Load(utf16, wide).status, pugi::status_ok);
    EXPECT_EQ(xml_.GetValue("id"), "wide");
}

// The file element with target a lies one level deeper than the one with b but starts earlier, so
// finding a shows a search in document order and not level by level.
TEST_F(XmlTest, FindNodeSearchesElementsByExactName) {
    ASSERT_EQ(Load("<root><x><file target='a'/></x><file target='b'/></root>").status, pugi::status_ok);
    EXPECT_STREQ(xml_.FindNode("file").attribute("target").value(), "a");
    EXPECT_TRUE(xml_.FindNode("File").empty());
    EXPECT_TRUE(xml_.FindNode("").empty());  // unnamed nodes are never wanted
    EXPECT_STREQ(xml_.FindNode("root").name(), "root");
}

TEST_F(XmlTest, ApplicationIdFromTheDescriptor) {
    const fs::path install = temp_.Path() / "install";
    // The backslash is added here because ApplicationDescriptorPath joins the folder and the rest
    // without a separator of its own.
    const ANSI_TEXT descriptor = ApplicationDescriptorPath(LauncherPath(install) + "\\");
    EXPECT_EQ(descriptor, LauncherPath(install) + "\\data\\META-INF\\AIR\\application.xml");
    WriteBytes(install / "data" / "META-INF" / "AIR" / "application.xml",
               "<application><id>com.example.app</id><name>x</name></application>");
    EXPECT_EQ(ReadApplicationId(xml_, descriptor), "com.example.app");
}

TEST_F(XmlTest, UnloadableDescriptorRaisesItsCode) {
    const ANSI_TEXT missing = LauncherPath(temp_.Path() / "missing.xml");
    try {
        ReadApplicationId(xml_, missing);
        // Reached only when nothing was thrown; without it the test would pass in silence.
        FAIL() << "no error raised";
    } catch (XML_ERROR* error) {
        EXPECT_EQ(error->code, "L_XML_FILE_LOAD_ERROR");
        // The error is thrown as a pointer, so whoever catches it frees it.
        delete error;
    }
}

}  // namespace
