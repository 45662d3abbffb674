// The update manifest make-update writes, in the form the launcher reads.
#pragma once

#include <cstddef>
#include <vector>

#include "util/text.h"

// config.xml listing targets in the order given, each as an attribute value the
// launcher's reader gives back byte for byte.
UTF8_TEXT ManifestText(const std::vector<UTF8_TEXT>& targets);

