/*
 * Makes the programs a test starts see a chosen ANSI code page, by a different route in each
 * build. Under wine the locale must already fit, so the constructor only checks it and swaps the
 * install's launcher; natively it sets a variable that the started programs inherit.
 */
#include "support/code_page.h"

#include <stdexcept>


const char* NameOf(CODE_PAGE page) {
    switch (page) {
    case CODE_PAGE::UTF8: return "UTF-8";
    case CODE_PAGE::WESTERN: return "1252";
    case CODE_PAGE::JAPANESE: return "932";
    }
    return "?";
}

std::string CodePageTestName(const ::testing::TestParamInfo<CODE_PAGE>& info) {
    switch (info.param) {
    case CODE_PAGE::UTF8: return "Utf8";
    case CODE_PAGE::WESTERN: return "Western";
    case CODE_PAGE::JAPANESE: return "Japanese";
    }
    return "Unknown";
}

ON_CODE_PAGE::ON_CODE_PAGE(CODE_PAGE page, const INSTALLED_APP& app) {
    if (kOnWindows) {
        // Wine takes the Unix locale from the environment it was started in,
        // which is ctest's: what the test program sets in its own is not read.
        const bool japanese = EnvironmentValue("LC_ALL") == std::optional<std::string>("ja_JP.UTF-8");
        // Both checks come before the copy, so a wrong locale throws with the install untouched;
        // UTF8 passes under either locale.
        if (page == CODE_PAGE::JAPANESE && !japanese)
            throw std::runtime_error("code page 932 needs the Japanese Unix locale: run the test through ctest");
        if (page == CODE_PAGE::WESTERN && japanese)
            throw std::runtime_error("code page 1252 needs a Western Unix locale: run the test through ctest");
        if (page != CODE_PAGE::UTF8)
            fs::copy_file(ProgramFolder() / "launcher-legacy-code-page.exe", app.Install() / kLauncherProgram,
                          fs::copy_options::overwrite_existing);
    } else {
        // UTF8 gives null here and so nullopt below, never a number.
        const char* number = page == CODE_PAGE::WESTERN ? "1252" : page == CODE_PAGE::JAPANESE ? "932" : nullptr;
        nativePage_.emplace("POSIX_LAYER_ANSI_CODE_PAGE",
                            number != nullptr ? std::optional<std::string>(number) : std::nullopt);
    }
}

ON_CODE_PAGE::~ON_CODE_PAGE() = default;

// The object has to outlive Run, because the launcher takes its code page from the environment it
// is started in.
DWORD RunOn(CODE_PAGE page, const INSTALLED_APP& app, DWORD* threadId) {
    const ON_CODE_PAGE on(page, app);
    return app.Run(threadId);
}
