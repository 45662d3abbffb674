// The launcher's whole control flow: start-up, at most two launches of the
// runtime host with the housekeeping after each, and the end.
#pragma once

// Runs the launcher and gives its exit code (see exit_codes.h).
int RunLauncher();
