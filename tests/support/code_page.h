// The launcher on an ANSI code page of a test's choosing, as Windows before 10
// version 1903 runs it (it ignores the manifest's UTF-8 element): under wine a
// copy of the launcher whose manifest lacks that element, with the Unix locale
// that makes wine report the code page; natively the POSIX layer told to give it.
#pragma once

#include <memory>
#include <optional>

#include "support/installed_app.h"

enum class CODE_PAGE {
    UTF8,      // 65001, as the manifest asks
    WESTERN,   // 1252
    JAPANESE,  // 932, double-byte: the second byte of ソ is "\", of ポ "|"
};

const char* NameOf(CODE_PAGE page);
inline constexpr CODE_PAGE kCodePages[] = {CODE_PAGE::UTF8, CODE_PAGE::WESTERN, CODE_PAGE::JAPANESE};

// For its life, programs the test starts run on the code page; under wine, the
// install's launcher is replaced by the legacy copy for a code page other than
// UTF-8. Wine needs an installed Unix locale for either: the Japanese one is made
// once per test program into a temporary folder (localedef, no root needed).
class ON_CODE_PAGE {
public:
    ON_CODE_PAGE(CODE_PAGE page, const INSTALLED_APP& app);
    ~ON_CODE_PAGE();
    ON_CODE_PAGE(const ON_CODE_PAGE&) = delete;
    ON_CODE_PAGE& operator=(const ON_CODE_PAGE&) = delete;

private:
    std::optional<SCOPED_VARIABLE> locale_, localePath_, nativePage_;
};

// Runs app's launcher on the code page.
DWORD RunOn(CODE_PAGE page, const INSTALLED_APP& app, DWORD* threadId = nullptr);
