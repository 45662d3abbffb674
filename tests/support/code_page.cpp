#include "support/code_page.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// The folder holding the Japanese Unix locale, made on first use.
const fs::path& JapaneseLocales() {
    static TEMP_FOLDER folder;
    static const bool made = [] {
        const std::string command = "localedef -i ja_JP -f UTF-8 '" + (folder.Path() / "ja_JP.UTF-8").string() + "' 2>/dev/null";
        // localedef warns about the source and still writes the locale: what counts is that it stands.
        std::system(command.c_str());
        return fs::exists(folder.Path() / "ja_JP.UTF-8");
    }();
    if (!made) throw std::runtime_error("localedef could not make the ja_JP.UTF-8 locale");
    return folder.Path();
}

}  // namespace

const char* NameOf(CODE_PAGE page) {
    switch (page) {
    case CODE_PAGE::UTF8: return "UTF-8";
    case CODE_PAGE::WESTERN: return "1252";
    case CODE_PAGE::JAPANESE: return "932";
    }
    return "?";
}

ON_CODE_PAGE::ON_CODE_PAGE(CODE_PAGE page, const INSTALLED_APP& app) {
    if (kOnWindows) {
        // The Unix locale only matters to wine; a Windows test program passes it on.
        if (page == CODE_PAGE::JAPANESE) {
            localePath_.emplace("LOCPATH", JapaneseLocales().string());
            locale_.emplace("LC_ALL", std::string("ja_JP.UTF-8"));
        } else {
            locale_.emplace("LC_ALL", std::string("C.UTF-8"));
        }
        if (page != CODE_PAGE::UTF8)
            fs::copy_file(ProgramFolder() / "launcher-legacy-code-page.exe", app.Install() / kLauncherProgram,
                          fs::copy_options::overwrite_existing);
    } else {
        const char* number = page == CODE_PAGE::WESTERN ? "1252" : page == CODE_PAGE::JAPANESE ? "932" : nullptr;
        nativePage_.emplace("POSIX_LAYER_ANSI_CODE_PAGE",
                            number != nullptr ? std::optional<std::string>(number) : std::nullopt);
    }
}

ON_CODE_PAGE::~ON_CODE_PAGE() = default;

DWORD RunOn(CODE_PAGE page, const INSTALLED_APP& app, DWORD* threadId) {
    const ON_CODE_PAGE on(page, app);
    return app.Run(threadId);
}
