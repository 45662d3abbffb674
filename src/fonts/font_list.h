// The application's fonts, registered for the duration of the run.
//
// Every "*.ttf" file of the fonts folder is handed to the system by path with
// the build's scope (FR_PRIVATE unless the packager chose the session, see
// font_scope.h), and withdrawn as often as the system said it added fonts from
// it. A font-change notice goes to all top-level windows after each scan that
// found a name and, when one did, after the withdrawal.
#pragma once

#include <memory>

#include "fonts/font_chain.h"
#include "util/text.h"

class FONT_LIST {
public:
    FONT_LIST() = default;
    // Withdraws what Release would, so leaving the run early still withdraws the fonts.
    ~FONT_LIST() { Release(); }
    FONT_LIST(const FONT_LIST&) = delete;
    FONT_LIST& operator=(const FONT_LIST&) = delete;

    // Registers every "*.ttf" file of folder (no trailing backslash) that is not
    // registered yet. Reports nothing; lack of memory is raised.
    void Load(const ANSI_TEXT& folder);
    // Withdraws every registration, sends the notice and forgets the files.
    // Does nothing at all when no Load found a name, or after an earlier Release.
    void Release();

    // The files handed over so far, in the order found; null until a Load found a name.
    const FONT_CHAIN* Chain() const { return chain_.get(); }

private:
    std::unique_ptr<FONT_CHAIN> chain_;
};
