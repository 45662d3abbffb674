/*
 * Completes a path with GetFullPathNameA, then puts the verbatim prefix before it. VerbatimPathOf
 * takes an empty result from FullPathOf as a failure and hands back the path as given.
 */
#include "util/full_path.h"

#include "platform/platform.h"

ANSI_TEXT FullPathOf(const ANSI_TEXT& path) {
    if (path.empty()) return ANSI_TEXT();
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return ANSI_TEXT();
    // The measuring call counts the terminating zero and the filling call does not: C:\ab gives 6,
    // then 5, hence the later resize.
    ANSI_TEXT full(size, '\0');
    const DWORD length = GetFullPathNameA(path.c_str(), size, &full[0], nullptr);
    // A length of size or more means the full path grew between the two calls, as when the current
    // folder changed.
    if (length == 0 || length >= size) return ANSI_TEXT();
    full.resize(length);
    return full;
}

ANSI_TEXT VerbatimPathOf(const ANSI_TEXT& path) {
    const ANSI_TEXT full = FullPathOf(path);
    if (full.empty()) return path;
    if (full.compare(0, 4, "\\\\?\\") == 0) return full;
    if (full.compare(0, 2, "\\\\") == 0) return ANSI_TEXT("\\\\?\\UNC\\" + full.substr(2));
    if (full[0] == '\\') return ANSI_TEXT("\\\\?\\" + full.substr(1));  // a drive without a letter: the POSIX layer's
    return ANSI_TEXT("\\\\?\\" + full);
}
