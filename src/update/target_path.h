// Which manifest targets the update step may follow. A target is input from
// outside that decides where files are taken from and put.
#pragma once

#include "util/text.h"

// True when a component of target, between "/" or "\" separators, would name a
// parent folder: one made only of dots and blanks that holds two dots or more
// ("..", ".. ", "..."). Windows drops trailing dots and blanks from a component,
// so no real file name has that form there.
bool ClimbsToAParent(const ANSI_TEXT& target);

// True when an entry on the way from folder (ending in "\") along relative, the
// last one included, is a link: a junction, symbolic link or other reparse
// point. A move through one would take or put a file outside folder.
bool PassesThroughALink(const ANSI_TEXT& folder, const ANSI_TEXT& relative);
