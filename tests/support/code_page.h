// The launcher on an ANSI code page of a test's choosing, as Windows before 10
// version 1903 runs it (it ignores the manifest's UTF-8 element): under wine a
// copy of the launcher whose manifest lacks that element, with the Unix locale
// that makes wine report the code page; natively the POSIX layer told to give it.
#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "support/installed_app.h"

enum class CODE_PAGE {
    UTF8,      // 65001, as the manifest asks
    WESTERN,   // 1252
    JAPANESE,  // 932, double-byte: the second byte of ソ is "\", of ポ "|"
};

const char* NameOf(CODE_PAGE page);
// A parametrised test's name for its code page: "Utf8", "Western", "Japanese".
// Under wine the Japanese ones must run under the Japanese Unix locale, which
// wine reads when a program starts (a variable the test sets does not reach its
// own programs' locale): ctest gives it to the tests whose name ends in "/Japanese".
std::string CodePageTestName(const ::testing::TestParamInfo<CODE_PAGE>& info);
inline constexpr CODE_PAGE kCodePages[] = {CODE_PAGE::UTF8, CODE_PAGE::WESTERN, CODE_PAGE::JAPANESE};

// For its life, programs the test starts run on the code page; under wine, the
// install's launcher is replaced by the legacy copy for a code page other than
// UTF-8. Wine needs an installed Unix locale: the Japanese one is made by the
// build (localedef into the build folder), and ctest runs the Japanese tests
// under it; the others run under C.UTF-8. Throws under wine when the test runs
// under a locale that does not give the code page.
class ON_CODE_PAGE {
public:
    ON_CODE_PAGE(CODE_PAGE page, const INSTALLED_APP& app);
    ~ON_CODE_PAGE();
    ON_CODE_PAGE(const ON_CODE_PAGE&) = delete;
    ON_CODE_PAGE& operator=(const ON_CODE_PAGE&) = delete;

private:
    std::optional<SCOPED_VARIABLE> nativePage_;
};

// Runs app's launcher on the code page.
DWORD RunOn(CODE_PAGE page, const INSTALLED_APP& app, DWORD* threadId = nullptr);
