#include "names/windows_names.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool OnlyDots(std::string_view name) { return !name.empty() && name.find_first_not_of('.') == std::string_view::npos; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

}  // namespace

bool ClimbsToAParent(std::string_view path) {
    int dots = 0;
    bool onlyDotsAndBlanks = true;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (onlyDotsAndBlanks && dots >= 2) return true;
            dots = 0;
            onlyDotsAndBlanks = true;
        } else if (path[i] == '.') {
            ++dots;
        } else if (path[i] != ' ') {
            onlyDotsAndBlanks = false;
        }
    }
    return false;
}

std::size_t FindCharacter(std::string_view text, char c, const LEAD_BYTES& lead, std::size_t from) {
    for (std::size_t i = from; i < text.size(); i += lead(text[i]) ? 2 : 1)
        if (text[i] == c) return i;
    return std::string_view::npos;
}

std::size_t FindLastCharacter(std::string_view text, char c, const LEAD_BYTES& lead, std::size_t end) {
    if (end > text.size()) end = text.size();
    // A trail byte is told only by walking from the front.
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < end; i += lead(text[i]) ? 2 : 1)
        if (text[i] == c) found = i;
    return found;
}

bool IsImpossibleListedName(std::string_view name, const LEAD_BYTES& lead) {
    if (name.empty() || name == "." || name == "..") return true;
    for (const char forbidden : std::string_view("\\/:*?\"<>|"))
        if (FindCharacter(name, forbidden, lead) != std::string_view::npos) return true;
    return false;
}

bool IsReservedDeviceName(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    if (base.size() == 3)
        return EqualsIgnoringCase(base, "CON") || EqualsIgnoringCase(base, "PRN") || EqualsIgnoringCase(base, "AUX") ||
               EqualsIgnoringCase(base, "NUL");
    const bool port = base.size() >= 4 && (EqualsIgnoringCase(base.substr(0, 3), "COM") || EqualsIgnoringCase(base.substr(0, 3), "LPT"));
    if (!port) return false;
    const std::string_view number = base.substr(3);
    // A digit, or a superscript one, two or three in UTF-8 (U+00B9, U+00B2, U+00B3).
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" || number == "\xC2\xB2" ||
           number == "\xC2\xB3";
}

NAME_FAULT NameFaultOf(std::string_view name, const LEAD_BYTES& lead) {
    if (name.empty()) return NAME_FAULT::EMPTY;
    for (const char forbidden : std::string_view("\\/:*?\"<>|"))
        if (FindCharacter(name, forbidden, lead) != std::string_view::npos) return NAME_FAULT::FORBIDDEN_CHARACTER;
    // Control characters, dots and blanks lie below 0x40, never a second byte.
    for (const char c : name)
        if (c >= 1 && c <= 31) return NAME_FAULT::CONTROL_CHARACTER;
    if (OnlyDots(name)) return NAME_FAULT::ONLY_DOTS;
    if (name.back() == '.' || name.back() == ' ') return NAME_FAULT::TRAILING_DOT_OR_BLANK;
    if (IsReservedDeviceName(name)) return NAME_FAULT::RESERVED_DEVICE;
    return NAME_FAULT::NONE;
}

bool HoldsNonAsciiBytes(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x7F) return true;
    return false;
}

std::string WindowsNormalisedPath(std::string_view path, const LEAD_BYTES& lead) {
    std::string normalised;
    normalised.reserve(path.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = FindCharacter(path, '\\', lead, start);
        std::string_view component = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A folder's name that ends in a dot loses that one dot ("d..\\" is "d.\\"),
        // as wine does it; one made only of dots is a relative step or, from three
        // dots on, a name that would step upwards once shortened, and stays.
        if (end != std::string_view::npos && !component.empty() && component.back() == '.' && !OnlyDots(component))
            component.remove_suffix(1);
        normalised.append(component);
        if (end == std::string_view::npos) break;
        normalised += '\\';
        start = end + 1;
    }
    // At the end of the whole path, every trailing dot and blank goes, but a
    // final "\\" keeps the blanks before it, and a last "." or ".." stays.
    std::size_t lastStart = FindLastCharacter(normalised, '\\', lead);
    lastStart = lastStart == std::string::npos ? 0 : lastStart + 1;
    const std::string_view last = std::string_view(normalised).substr(lastStart);
    if (last != "." && last != "..")
        while (normalised.size() > lastStart && (normalised.back() == '.' || normalised.back() == ' ')) normalised.pop_back();
    return normalised;
}
