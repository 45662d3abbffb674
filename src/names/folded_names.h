// A set of names compared as Windows compares them in a folder: in UTF-16, each
// unit upper-cased (CompareStringOrdinal ignoring case), so "Readme.txt" and
// "README.TXT" are one name, as are "é" and "É". Above the system's seam (it
// converts from the ANSI code page and compares with the system's own call),
// unlike the rules of windows_names.h, which ask the system nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class FOLDED_NAMES {
public:
    // name: one component in the ANSI code page.
    void Add(std::string_view name);
    // True when a name added is this one as Windows compares them.
    bool Holds(std::string_view name) const;
    bool Empty() const { return names_.empty(); }
    // True when one and other are one name as Windows compares them.
    static bool Same(std::string_view one, std::string_view other);
    // For each of names, in order, whether an earlier one is the same name as
    // Windows compares them; n log n, where asking Holds after each Add would
    // sort again each time.
    static std::vector<bool> Repeated(const std::vector<std::string_view>& names);

private:
    // Sorted in the system's order before the first search after an addition.
    // Each in UTF-16, its units' bytes in a plain string.
    mutable std::vector<std::string> names_;
    mutable bool sorted_ = true;
};
