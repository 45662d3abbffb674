// The manifest the update step leaves for the next start when some entries
// could not be moved for a reason outside the update: it lists only them, in
// their order, each with the fingerprint of its staged file as kept.
#pragma once

#include <vector>

#include "names/folded_names.h"
#include "util/text.h"

// The attribute a kept entry carries: its staged file's size and a hash of its
// bytes, as kept. An entry without it moves as any other.
inline constexpr const char* kKeptAttribute = "launcher-kept";

// A staged file's size and FNV-1a hash, read in pieces; empty when it cannot
// be read (another program holds it without sharing, say). An entry is moved
// at the next start only while its staged file is still this one: an
// application that stages anew over kept files and is cut short before its
// manifest leaves files the kept manifest must not move.
ANSI_TEXT FingerprintOf(const ANSI_TEXT& path);

struct KEPT_ENTRY {
    UTF8_TEXT target;
    ANSI_TEXT source;       // its staged file
    ANSI_TEXT fingerprint;  // empty while the staged file could not be read
    bool removal = false;   // a removal kept for the next start: no staged file, no fingerprint
};

// The temporary names the manifest is written under, one after the other, each
// made new: "~config.tmp", then "~config1.tmp" and on. What stands at a name
// (a link, another program's file) is never written through, and a name a kept
// file lies under is never taken.
inline constexpr unsigned kKeptManifestNames = 16;

// Replaces manifest (in stagingFolder) with one listing kept, in their order:
// written under a temporary name (one keptNames does not hold), flushed to disk,
// and renamed over it, so the folder always holds a whole manifest. An entry
// whose staged file could not be read before is read once more here, and
// listed without a fingerprint when it still cannot be. False when the manifest
// could not be written whole, or would pass kLargestManifest bytes: the old one
// then stays.
bool WriteKeptManifest(const ANSI_TEXT& stagingFolder, const ANSI_TEXT& manifest, std::vector<KEPT_ENTRY>& kept,
                       const FOLDED_NAMES& keptNames);
