#include "names/folded_names.h"

#include <algorithm>

#include "platform/platform.h"

namespace {

// The name in UTF-16, as the ANSI calls give it to the file system, kept as the
// units' bytes in a plain string.
std::string WideOf(std::string_view name) {
    if (name.empty()) return std::string();
    const int units = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (units <= 0) {
        // Not convertible: each byte a unit of its own.
        std::string wide;
        for (const char c : name) {
            const WCHAR unit = static_cast<unsigned char>(c);
            wide.append(reinterpret_cast<const char*>(&unit), sizeof unit);
        }
        return wide;
    }
    std::string wide(static_cast<std::size_t>(units) * sizeof(WCHAR), '\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), reinterpret_cast<LPWSTR>(&wide[0]),
                        units);
    return wide;
}

int Order(const std::string& one, const std::string& other) {
    const int order = CompareStringOrdinal(reinterpret_cast<LPCWCH>(one.data()), static_cast<int>(one.size() / sizeof(WCHAR)),
                                           reinterpret_cast<LPCWCH>(other.data()),
                                           static_cast<int>(other.size() / sizeof(WCHAR)), TRUE);
    return order == CSTR_LESS_THAN ? -1 : order == CSTR_GREATER_THAN ? 1 : 0;
}

bool Before(const std::string& one, const std::string& other) { return Order(one, other) < 0; }

}  // namespace

void FOLDED_NAMES::Add(std::string_view name) {
    names_.push_back(WideOf(name));
    sorted_ = false;
}

bool FOLDED_NAMES::Holds(std::string_view name) const {
    if (names_.empty()) return false;
    if (!sorted_) {
        // A heap sort: n log n, in less code than std::sort.
        std::make_heap(names_.begin(), names_.end(), Before);
        std::sort_heap(names_.begin(), names_.end(), Before);
        sorted_ = true;
    }
    const std::string wide = WideOf(name);
    const auto found = std::lower_bound(names_.begin(), names_.end(), wide, Before);
    return found != names_.end() && Order(*found, wide) == 0;
}

bool FOLDED_NAMES::Same(std::string_view one, std::string_view other) { return Order(WideOf(one), WideOf(other)) == 0; }

std::vector<bool> FOLDED_NAMES::Repeated(const std::vector<std::string_view>& names) {
    // Each name with its place, in the system's order and, among equal names, by place.
    std::vector<std::pair<std::string, std::size_t>> sorted;
    sorted.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) sorted.emplace_back(WideOf(names[i]), i);
    const auto before = [](const std::pair<std::string, std::size_t>& one, const std::pair<std::string, std::size_t>& other) {
        const int order = Order(one.first, other.first);
        return order < 0 || (order == 0 && one.second < other.second);
    };
    std::make_heap(sorted.begin(), sorted.end(), before);
    std::sort_heap(sorted.begin(), sorted.end(), before);
    std::vector<bool> repeated(names.size(), false);
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (Order(sorted[i - 1].first, sorted[i].first) == 0) repeated[sorted[i].second] = true;
    return repeated;
}
