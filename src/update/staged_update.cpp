#include "update/staged_update.h"

// Staged updates arrive with their own change; until then nothing is applied.
void ApplyStagedUpdate(const ANSI_TEXT&, const ANSI_TEXT&, XML&) {}
