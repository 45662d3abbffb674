// An inspection written out: short lines for a person, or one JSON document.
#pragma once

#include "tool/inspection.h"

// One line per fact, one per font and one per manifest entry.
ANSI_TEXT PlainReport(const INSPECTION& inspection);

// The same as one JSON object; paths in the user's form.
ANSI_TEXT JsonReport(const INSPECTION& inspection);
