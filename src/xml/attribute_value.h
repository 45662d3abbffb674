// An attribute value written so that the manifest's reader gives it back byte
// for byte: for the manifests make-update writes and the one the update step
// rewrites to list its kept entries.
#pragma once

#include <string>
#include <string_view>

// Appends text to out with markup as entities and control characters as
// character references (the reader turns a raw tab or line end into a blank).
void AppendAttributeValue(std::string& out, std::string_view text);
