// Starting the application's runtime host.
#pragma once

#include "util/text.h"

// Starts the host by its path, with no arguments and the launcher's own
// environment and folder, and waits for it without a time limit. A host that
// cannot be started is passed over silently.
void LaunchAndWait(const ANSI_TEXT& hostPath);

// The host's path as CreateProcessA takes it, which is never a name of 260
// characters or more: a longer path by the short names of its folders, where
// the volume keeps them, shortened from the front in pieces the ANSI calls take;
// else the path itself.
ANSI_TEXT StartablePath(const ANSI_TEXT& hostPath);
