/*
 * Builds test fonts in memory from installed ones. DejaVuBytes supplies whole font files, and
 * TrueTypeCollection joins such byte strings by reading their big-endian directories with Read16
 * and Read32 and writing new offsets with Put32. Bad input throws rather than giving a partial
 * result.
 */
#include "support/font_files.h"

#include <random>
#include <stdexcept>

namespace {

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
    if (at + 4 > bytes.size()) throw std::runtime_error("truncated font");
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

std::uint16_t Read16(const std::string& bytes, std::size_t at) {
    if (at + 2 > bytes.size()) throw std::runtime_error("truncated font");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

// Writes the high byte first and checks no bounds: the four bytes must already exist in the
// string.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace

fs::path DejaVuFile(const std::string& name) {
    // Under wine the Unix root is drive Z:.
    return fs::path(kOnWindows ? "Z:/usr/share/fonts/truetype/dejavu" : "/usr/share/fonts/truetype/dejavu") / name;
}

std::string DejaVuBytes(const std::string& name) {
    const std::optional<std::string> bytes = ReadBytes(DejaVuFile(name));
    if (!bytes || bytes->empty())
        throw std::runtime_error("cannot read " + DejaVuFile(name).string() + ": is fonts-dejavu-core installed?");
    return *bytes;
}

// The collection keeps each font's tables as they are and only moves them: its
// header and every font's table directory come first, then all tables, each
// table's offset rewritten to where it now lies.
std::string TrueTypeCollection(const std::vector<std::string>& fonts) {
    const std::size_t count = fonts.size();
    // First pass: finds where each directory will lie. With two fonts of 10 and 12 tables the
    // header takes 12 + 8 = 20 bytes, the directories start at 20 and 192, and the tables at 396.
    std::size_t directories = 12 + 4 * count;
    std::vector<std::size_t> directoryAt;
    for (const std::string& font : fonts) {
        directoryAt.push_back(directories);
        directories += 12 + 16 * std::size_t{Read16(font, 4)};
    }
    // Sized in full before any table is appended, so the writes below stay inside it and appended
    // tables never move a directory.
    std::string collection(directories, '\0');
    collection.replace(0, 4, "ttcf");
    Put32(collection, 4, 0x00010000);
    Put32(collection, 8, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& font = fonts[i];
        const std::size_t tables = Read16(font, 4);
        Put32(collection, 12 + 4 * i, static_cast<std::uint32_t>(directoryAt[i]));
        collection.replace(directoryAt[i], 12 + 16 * tables, font, 0, 12 + 16 * tables);
        for (std::size_t t = 0; t < tables; ++t) {
            const std::size_t record = 12 + 16 * t;
            const std::uint32_t offset = Read32(font, record + 8), length = Read32(font, record + 12);
            // Widening length to size_t keeps the sum from wrapping at 32 bits where size_t has
            // 64.
            if (offset + std::size_t{length} > font.size()) throw std::runtime_error("table outside the font");
            // Must come before the append, since the current size is where this table will start.
            Put32(collection, directoryAt[i] + record + 8, static_cast<std::uint32_t>(collection.size()));
            collection.append(font, offset, length);
            // A size of 397 gets 3 zero bytes, one of 400 none.
            collection.append((4 - collection.size() % 4) % 4, '\0');  // tables start on 4-byte bounds
        }
    }
    return collection;
}

// The standard fixes the output of mt19937, so taking its low byte directly gives both builds the
// same bytes; a distribution's results could differ between libraries.
std::string RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
    return bytes;
}
