// Starting the application's runtime host.
#pragma once

#include "util/text.h"

// Starts the host by its path, with no arguments and the launcher's own
// environment and folder, and waits for it without a time limit. A host that
// cannot be started is passed over silently.
void LaunchAndWait(const ANSI_TEXT& hostPath);
