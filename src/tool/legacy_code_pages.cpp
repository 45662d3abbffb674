/*
 * Tests the application id and then each target against four legacy ANSI code pages, and gives a
 * warning for a name that one or more of them cannot hold. PagesLacking tests one name and words
 * the list of pages; LegacyCodePageWarnings sets that list into the warning's text, and an empty
 * list means no warning.
 */
#include "tool/legacy_code_pages.h"

#include "tool/system_checks.h"
#include "tool/tool_text.h"

namespace {

// Western and Central European, Japanese, Simplified Chinese: the system
// locales most machines before UTF-8 run under.
const unsigned kLegacyCodePages[] = {1252, 1250, 932, 936};

// "1252 and 932" of the pages that lack a character of text; empty when none does.
ANSI_TEXT PagesLacking(const UTF8_TEXT& text) {
    std::vector<unsigned> lacking;
    for (const unsigned page : kLegacyCodePages)
        if (!CodePageHolds(page, text)) lacking.push_back(page);
    ANSI_TEXT pages;
    for (std::size_t i = 0; i < lacking.size(); ++i) {
        // Pages 1252, 1250 and 932 lacking: i = 1 gets a comma, i = 2 is the last and gets the
        // "and", giving "1252, 1250 and 932". A single page gets no separator.
        if (i > 0) pages += i + 1 == lacking.size() ? " and " : ", ";
        pages += std::to_string(lacking[i]);
    }
    return pages;
}

const char* const kBeforeUtf8 = "on a Windows before 10 version 1903 whose system locale has such a code page, ";

}  // namespace

std::vector<CODE_PAGE_WARNING> LegacyCodePageWarnings(const std::vector<UTF8_TEXT>& targets,
                                                      const UTF8_TEXT& applicationId) {
    std::vector<CODE_PAGE_WARNING> warnings;
    const ANSI_TEXT idPages = PagesLacking(applicationId);
    if (!idPages.empty())
        warnings.push_back({"id-outside-legacy-code-pages",
                            "the application id " + Printable(applicationId) + " is outside the code pages " + idPages +
                                ": " + kBeforeUtf8 +
                                "the launcher reaches its per-user folder only by the folder's short name, and where "
                                "the volume keeps none it starts nothing; an id in ASCII works everywhere"});
    // Targets follow the id's warning in the order given; one listed twice is warned of twice.
    for (const UTF8_TEXT& target : targets) {
        const ANSI_TEXT pages = PagesLacking(target);
        if (!pages.empty())
            warnings.push_back({"target-outside-legacy-code-pages",
                                Printable(target) + " is outside the code pages " + pages + ": " + kBeforeUtf8 +
                                    "the launcher skips it (outside-the-code-page)"});
    }
    return warnings;
}
