// The shipped launcher.exe itself, read from its headers: what it imports, its
// subsystem, its resources and its size.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <utility>

#include "support/test_support.h"

namespace {

// Just enough of a 64-bit PE image to answer the questions below.
class PE_IMAGE {
public:
    explicit PE_IMAGE(std::string bytes) : bytes_(std::move(bytes)) {
        header_ = U32(0x3C);
        if (bytes_.compare(header_, 4, std::string("PE\0\0", 4)) != 0) throw std::runtime_error("not a PE image");
        optional_ = header_ + 24;
        if (U16(optional_) != 0x20B) throw std::runtime_error("not PE32+");
        sections_ = optional_ + U16(header_ + 20);
    }
    std::uint16_t Subsystem() const { return U16(optional_ + 68); }
    // The address and size of a data directory entry (13: the delay-load imports).
    std::pair<std::uint32_t, std::uint32_t> DirectoryEntry(int index) const {
        return {Directory(index), U32(optional_ + 116 + 8 * index)};
    }
    std::uint32_t SymbolCount() const { return U32(header_ + 16); }

    // The DLLs loaded with the image.
    std::set<std::string> Imports() const {
        std::set<std::string> names;
        for (std::size_t entry = Offset(Directory(1)); U32(entry + 12) != 0; entry += 20) {
            std::string name(&bytes_.at(Offset(U32(entry + 12))));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
            names.insert(name);
        }
        return names;
    }
    // Every DLL name the image holds as text, narrow or UTF-16: all it could ever load by name.
    std::set<std::string> NamedDlls() const {
        std::set<std::string> names;
        for (std::size_t width : {1, 2}) {
            std::string run;
            for (std::size_t at = 0; at + width <= bytes_.size(); at += width) {
                const char c = bytes_[at];
                if ((std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.') &&
                    (width == 1 || bytes_[at + 1] == '\0')) {
                    run += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    continue;
                }
                if (run.size() > 4 && run.compare(run.size() - 4, 4, ".DLL") == 0) names.insert(run);
                run.clear();
            }
        }
        return names;
    }

    // Resource ids of one level below a resource directory (its named entries count as 0).
    std::set<std::uint32_t> ResourceIds(std::size_t directory) const {
        std::set<std::uint32_t> ids;
        for (std::size_t i = 0; i < EntryCount(directory); ++i) ids.insert(U32(directory + 16 + 8 * i) & 0x7FFFFFFF);
        return ids;
    }
    std::size_t ResourceRoot() const { return Offset(Directory(2)); }
    // The subdirectory (or data entry) an id leads to from a directory.
    std::size_t ResourceChild(std::size_t directory, std::uint32_t id) const {
        for (std::size_t i = 0; i < EntryCount(directory); ++i) {
            if ((U32(directory + 16 + 8 * i) & 0x7FFFFFFF) == id)
                return ResourceRoot() + (U32(directory + 20 + 8 * i) & 0x7FFFFFFF);
        }
        throw std::runtime_error("no resource " + std::to_string(id));
    }
    std::size_t EntryCount(std::size_t directory) const { return U16(directory + 12) + U16(directory + 14); }
    // The bytes of the first resource of a type.
    std::string FirstResource(std::uint32_t type) const {
        std::size_t node = ResourceChild(ResourceRoot(), type);
        for (int level = 0; level < 2; ++level)
            node = ResourceRoot() + (U32(node + 20) & 0x7FFFFFFF);  // first name, then first language
        return bytes_.substr(Offset(U32(node)), U32(node + 4));
    }

private:
    std::uint32_t Directory(int index) const { return U32(optional_ + 112 + 8 * index); }
    std::size_t Offset(std::uint32_t rva) const {
        for (std::size_t s = 0; s < U16(header_ + 6); ++s) {
            const std::size_t section = sections_ + 40 * s;
            const std::uint32_t start = U32(section + 12), size = std::max(U32(section + 8), U32(section + 16));
            if (rva >= start && rva < start + size) return U32(section + 20) + (rva - start);
        }
        throw std::runtime_error("address outside every section");
    }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(Byte(at) | Byte(at + 1) << 8);
    }
    std::uint32_t U32(std::size_t at) const { return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16; }
    unsigned Byte(std::size_t at) const { return static_cast<unsigned char>(bytes_.at(at)); }

    std::string bytes_;
    std::size_t header_ = 0, optional_ = 0, sections_ = 0;
};

// UTF-16LE bytes of an ASCII text, as version records hold their strings.
std::string Wide(const std::string& text) {
    std::string wide;
    for (char c : text) wide += std::string{c, '\0'};
    return wide;
}

class LauncherExecutable : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kOnWindows) GTEST_SKIP() << "the Windows build's executable";
        path_ = ProgramFolder() / kLauncherProgram;
        bytes_ = ReadBytes(path_).value_or("");
        ASSERT_FALSE(bytes_.empty()) << path_;
    }
    fs::path path_;
    std::string bytes_;
};

// KERNEL32 and msvcrt are loaded with the image; USER32 and GDI32 are delay-load
// imports, loaded when a font is found or the message box shown. No DLL that is
// not the system's is named anywhere in the image.
TEST_F(LauncherExecutable, ImportsOnlySystemLibraries) {
    const PE_IMAGE image(bytes_);
    EXPECT_EQ(image.Imports(), (std::set<std::string>{"KERNEL32.DLL", "MSVCRT.DLL"}));
    const std::set<std::string> system{"KERNEL32.DLL", "MSVCRT.DLL", "USER32.DLL", "GDI32.DLL", "ADVAPI32.DLL"};
    const std::set<std::string> named = image.NamedDlls();
    for (const std::string& dll : named) EXPECT_EQ(system.count(dll), 1u) << dll << " is not a system DLL";
    for (const char* dll : {"USER32.DLL", "GDI32.DLL"}) EXPECT_EQ(named.count(dll), 1u) << dll;
}

// GNU ld links the delay-load tables but leaves the header's delay-import
// directory entry empty, as the README says (a dependency scanner that reads
// only that entry lists KERNEL32 and msvcrt); the loader never reads it.
TEST_F(LauncherExecutable, LeavesTheDelayImportDirectoryEntryEmptyAsTheReadmeSays) {
    const PE_IMAGE image(bytes_);
    EXPECT_EQ(image.DirectoryEntry(13), (std::pair<std::uint32_t, std::uint32_t>{0, 0}))
        << "the delay-import directory is filled now: say so in the README's \"Your own launcher\"";
    EXPECT_NE(image.DirectoryEntry(1).first, 0u);  // the ordinary imports' entry, as a check of the reading
}

TEST_F(LauncherExecutable, IsAStrippedGuiProgramWithinItsBudget) {
    const PE_IMAGE image(bytes_);
    EXPECT_EQ(image.Subsystem(), 2) << "2 is the Windows GUI subsystem";
    EXPECT_EQ(image.SymbolCount(), 0u);
    EXPECT_LE(bytes_.size(), 288u * 1024u);
}

TEST_F(LauncherExecutable, HoldsManifestIconAndVersionAndNothingElse) {
    const PE_IMAGE image(bytes_);
    const std::uint32_t kIcon = 3, kGroupIcon = 14, kVersion = 16, kManifest = 24;
    EXPECT_EQ(image.ResourceIds(image.ResourceRoot()), (std::set<std::uint32_t>{kIcon, kGroupIcon, kVersion, kManifest}));
    EXPECT_EQ(image.EntryCount(image.ResourceChild(image.ResourceRoot(), kGroupIcon)), 1u);

    const std::string manifest = image.FirstResource(kManifest);
    for (const char* needed : {"level=\"asInvoker\"", "<longPathAware", ">UTF-8</activeCodePage>",
                               "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest.find(needed), std::string::npos) << needed;

    const std::string version = image.FirstResource(kVersion);
    EXPECT_NE(version.find(Wide("ProductName")), std::string::npos);
    EXPECT_NE(version.find(Wide(LAUNCHER_TEST_PRODUCT_NAME)), std::string::npos);
    EXPECT_NE(version.find(Wide(std::string(LAUNCHER_NAME_FOR_TESTS) + ".exe")), std::string::npos);
}

}  // namespace
