// The update manifest make-update writes, in the form the launcher reads.
#pragma once

#include <cstddef>
#include <vector>

#include "util/text.h"

// config.xml listing targets in the order given as file entries, then removals
// as remove entries (a folder's with a final "/"), each as an attribute value
// the launcher's reader gives back byte for byte. A whole update says so on
// the root element.
UTF8_TEXT ManifestText(const std::vector<UTF8_TEXT>& targets, const std::vector<UTF8_TEXT>& removals, bool whole);
