// Font files for tests, made at run time: the system's DejaVu fonts (Debian's
// fonts-dejavu-core), a collection built from them, and random bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

// A file of fonts-dejavu-core, such as "DejaVuSans.ttf", where this build sees it.
fs::path DejaVuFile(const std::string& name);
// The file's bytes; throws when it cannot be read, so a missing package is loud.
std::string DejaVuBytes(const std::string& name);
// A TrueType collection ("ttcf") holding the given TrueType fonts, one face each.
std::string TrueTypeCollection(const std::vector<std::string>& fonts);
// Bytes that are no font of any kind, the same for the same seed.
std::string RandomBytes(std::size_t size, std::uint32_t seed);
