// Stand-ins for the system's font and broadcast calls (AddFontResourceExA,
// RemoveFontResourceExA, SendNotifyMessageA) that record every call with its
// arguments instead of acting. A test program links them in place of the
// platform's user32 and gdi32 part; the folder calls stay real.
#pragma once

#include <string>
#include <vector>

namespace font_calls {

// The calls so far, one line each, in the order they were made:
//   AddFontResourceExA("<path>", <flags>, null) = <count, decimal>
//   RemoveFontResourceExA("<path>", <flags>, null)
//   SendNotifyMessageA(0xffff, 0x1d, 0x0, 0x0)
// Other numbers are hexadecimal (flags 0x10 or 0x0); a null pointer is "null".
std::vector<std::string> Recorded();
// Forgets the calls and the counts set so far.
void Clear();
// What AddFontResourceExA gives for exactly this path from now on; 1 for any other.
void SetCount(const std::string& path, int count);

}  // namespace font_calls
