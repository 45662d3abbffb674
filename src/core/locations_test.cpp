/*
 * Checks the path functions against tables of literal results and the readers against the live
 * process, then the choice of the process locale. The environment variable and the locale belong
 * to the whole process, so the tests that set them also put them back: the variable is removed and
 * the locale returns to "C". The storage table needs a UTF-8 code page and stops without one.
 */
#include "core/locations.h"

#include <clocale>
#include <cstring>
#include <gtest/gtest.h>

#include "core/process_locale.h"
#include "support/test_support.h"

namespace {

TEST(Locations, InstallFolderEndsWithTheLastBackslash) {
    struct CASE {
        const char* modulePath;
        const char* installFolder;
    } const cases[] = {
        {"C:\\Program Files\\App\\launcher.exe", "C:\\Program Files\\App\\"},
        {"C:\\launcher.exe", "C:\\"},
        {"\\\\server\\share\\app\\launcher.exe", "\\\\server\\share\\app\\"},
        {"C:\\a\\\\launcher.exe", "C:\\a\\\\"},
        {"launcher.exe", ""},
        {"C:/a/launcher.exe", ""},  // only backslashes separate
    };
    // Only the last backslash decides: "C:\\launcher.exe" has it at index 2, so the first 3
    // characters stay. A doubled backslash before the file name is kept whole.
    for (const CASE& c : cases) EXPECT_EQ(InstallFolderOf(c.modulePath), c.installFolder) << c.modulePath;
}

TEST(Locations, ModulePathIsTheRunningProgram) {
    BYTE_BUFFER buffer;
    ANSI_TEXT modulePath;
    ASSERT_TRUE(ReadModulePath(buffer, modulePath));
    // Ties the test to the executable's name: a test program not called unit_tests fails here.
    EXPECT_EQ(fs::u8path(RuntimePath(modulePath.c_str())), ProgramFolder() / ("unit_tests" + std::string(kExeSuffix)));
}

TEST(Locations, EnvironmentValuesReplaceWhatTheBufferHeld) {
    BYTE_BUFFER buffer;
    buffer.Allocate(600);
    // Fills all 600 bytes with a visible character, so anything left over behind the shorter value
    // would show up in the comparison.
    std::memset(buffer.Data(), 'x', buffer.Size());
    ASSERT_TRUE(SetEnvironmentVariableA("LAUNCHER_TEST_VALUE", "C:\\Users\\u\\AppData\\Roaming"));
    EXPECT_EQ(ReadEnvironmentVariable(buffer, "LAUNCHER_TEST_VALUE"), "C:\\Users\\u\\AppData\\Roaming");
    // Windows ignores case in variable names, so the lower-case name must find the same value.
    EXPECT_EQ(ReadEnvironmentVariable(buffer, "launcher_test_value"), "C:\\Users\\u\\AppData\\Roaming");
    ASSERT_TRUE(SetEnvironmentVariableA("LAUNCHER_TEST_VALUE", nullptr));
    EXPECT_EQ(ReadEnvironmentVariable(buffer, "LAUNCHER_TEST_VALUE"), "");
    // An unset variable must also shrink the buffer to nothing, not just give empty text.
    EXPECT_EQ(buffer.Size(), 0u);
}

// Which ids give per-user storage: one plain name, read by Windows as it stands.
// The code-page rows hold on a UTF-8 ANSI code page, as the manifest asks.
TEST(Locations, OnlyAnIdWindowsReadsAsItStandsGetsPerUserStorage) {
    ASSERT_EQ(GetACP(), CP_UTF8);
    struct CASE {
        // UTF-8 bytes. The literal with \xA9 is split because the "e" after it would otherwise be
        // read as one more hex digit.
        const char* id;
        STORAGE_VERDICT verdict;
    } const cases[] = {
        {"com.example.app", STORAGE_VERDICT::USABLE},
        {"", STORAGE_VERDICT::USABLE},
        {"com.example.app-2", STORAGE_VERDICT::USABLE},
        {"com.example.CONSOLE", STORAGE_VERDICT::USABLE},
        {"donn\xC3\xA9" "es", STORAGE_VERDICT::USABLE},
        {"a\\b", STORAGE_VERDICT::ID_NOT_A_NAME},
        {"a/b", STORAGE_VERDICT::ID_NOT_A_NAME},
        {"C:x", STORAGE_VERDICT::ID_NOT_A_NAME},
        {"..", STORAGE_VERDICT::ID_NOT_A_NAME},
        {". .", STORAGE_VERDICT::ID_NOT_A_NAME},
        {"com.example.app.", STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME},
        {"com.example.app ", STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME},
        {"\n  com.example.app\n", STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME},
        {"com.\texample", STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME},
        {".", STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME},
        {"CON", STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME},
        {"nul.app", STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME},
        {"com1", STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME},
        {"LPT9.example", STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME},
    };
    for (const CASE& c : cases) {
        const USER_STORAGE storage = UserStorageOf("C:\\Users\\u\\AppData\\Roaming", c.id);
        // Compared as words, so a failure prints the verdict's name instead of a bare number.
        EXPECT_EQ(StorageVerdictName(storage.verdict), std::string(StorageVerdictName(c.verdict))) << '"' << c.id << '"';
        // The folder is the plain join even for refused ids; with the empty id it ends in the
        // backslash.
        EXPECT_EQ(storage.applicationDataFolder, std::string("C:\\Users\\u\\AppData\\Roaming\\") + c.id);
    }
    EXPECT_EQ(UserStorageOf("", "com.example.app").verdict, STORAGE_VERDICT::NO_APPDATA);
}

// Natively the Russian locale exists only where it was generated (scripts/setup.sh
// does); Windows' run-time library always knows "rus".
TEST(ProcessLocale, TheRussianLocaleBecomesTheProcessLocale) {
    if (!kOnWindows) {
        bool available = false;
        // Each successful probe changes the locale itself, and the first success ends the probing
        // because the later calls are short-circuited.
        for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "ru_RU.CP1251", "ru_RU"})
            available = available || std::setlocale(LC_ALL, name) != nullptr;
        if (!available)
            GTEST_SKIP() << "this system has no Russian locale: bash scripts/setup.sh generates ru_RU.UTF-8";
    }
    // Undoes the probe, so the name read below can only come from ApplyProcessLocale.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    ApplyProcessLocale();
    // A null name only queries. The result is copied because the next setlocale call may overwrite
    // the returned string.
    const std::string applied = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    if (kOnWindows) EXPECT_NE(applied.find("Russian"), std::string::npos) << applied;
    else EXPECT_EQ(applied.rfind("ru_RU", 0), 0u) << applied;
}

}  // namespace
