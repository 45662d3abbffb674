/*
 * Turns the text of a call trace into the system calls one thread made, and checks that file
 * listings are opened and closed in pairs. The text is read from offset from_, matched line by
 * line and filtered by thread and function. Arguments and results are brought to one form, so a
 * handle returned by one call equals, as text, the handle passed to a later one. ListingFaults
 * relies on that form and on the calls standing in trace order.
 */
#include "support/call_trace.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

// "00c80610 \"Z:\\\\a\\\\b.ttf\"" becomes "\"Z:\\a\\b.ttf\"", "00000010" becomes "0x10".
std::string Argument(const std::string& raw) {
    // Whatever stands before the quote, such as the pointer, is dropped. Without a quote the text
    // must be hexadecimal: stoull throws when it finds no digits.
    const std::size_t quote = raw.find('"');
    if (quote == std::string::npos) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%llx", std::stoull(raw, nullptr, 16));
        return text;
    }
    std::string text = "\"";
    for (std::size_t i = quote + 1; i < raw.size() && raw[i] != '"'; ++i) {
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            text += raw[i];
            continue;
        }
        const char escaped = raw[++i];
        if (escaped == 'n') text += '\n';
        else if (escaped == 'r') text += '\r';
        else if (escaped == 't') text += '\t';
        else if (escaped == 'x' && i + 2 < raw.size()) {
            // Takes exactly two digits, so \x414 becomes "A4".
            text += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else text += escaped;
    }
    return text + "\"";
}

// Splits at the commas outside quoted strings.
std::vector<std::string> Arguments(const std::string& list) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        // An escaped character is copied with its backslash, for Argument to decode later.
        // Skipping past it keeps \" from ending the string, so a comma after it does not split.
        if (quoted && c == '\\' && i + 1 < list.size()) {
            current += c;
            current += list[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            arguments.push_back(Argument(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // An empty list gives no arguments, rather than one empty text that Argument could not
    // convert.
    if (!current.empty()) arguments.push_back(Argument(current));
    return arguments;
}

}  // namespace

std::vector<SYSTEM_CALL> ParseCallTrace(const std::string& trace, DWORD threadId,
                                        const std::vector<std::string>& functions) {
    static const std::regex call(R"(^([0-9a-fA-F]+):Call [^ (]*\.([A-Za-z0-9_]+)\((.*)\)( ret=[0-9a-fA-F]+)?\r?$)");
    static const std::regex ret(R"(^([0-9a-fA-F]+):Ret  [^ (]*\.([A-Za-z0-9_]+)\(\) retval=([0-9a-fA-F]+).*$)");
    std::vector<SYSTEM_CALL> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        const bool isCall = std::regex_match(line, match, call);
        if (!isCall && !std::regex_match(line, match, ret)) continue;
        if (std::stoul(match[1].str(), nullptr, 16) != threadId) continue;
        const std::string function = match[2].str();
        if (std::find(functions.begin(), functions.end(), function) == functions.end()) continue;
        // A return goes to the last call kept, if that has the same function and no result yet.
        // When one listed function calls another, the outer return finds the inner call last, and
        // the outer result stays empty.
        if (isCall) {
            calls.push_back({function, Arguments(match[3].str()), ""});
        } else if (!calls.empty() && calls.back().function == function && calls.back().result.empty()) {
            calls.back().result = Argument(match[3].str());
        }
    }
    return calls;
}

std::vector<std::string> ListingFaults(const std::vector<SYSTEM_CALL>& calls) {
    const std::string invalid = "0xffffffffffffffff";  // INVALID_HANDLE_VALUE, as Argument gives it
    std::map<std::string, std::string> open;          // handle: the pattern it lists
    std::vector<std::string> faults;
    for (const SYSTEM_CALL& call : calls) {
        const std::string first = call.arguments.empty() ? "" : call.arguments[0];
        if (call.function == "FindFirstFileA") {
            // A failed search opens nothing, so it needs no FindClose. emplace refuses a handle
            // already in the map, which means it came back twice with no close between.
            if (call.result.empty()) faults.push_back("FindFirstFileA(" + first + ") returned nothing the trace shows");
            else if (call.result != invalid && !open.emplace(call.result, first).second)
                faults.push_back("FindFirstFileA(" + first + ") returned " + call.result + ", which is open");
        } else if (call.function == "FindNextFileA" || call.function == "FindClose") {
            const auto listing = open.find(first);
            // Erasing on close lets the same handle value be returned again later, while a second
            // close of it is reported.
            if (listing == open.end()) faults.push_back(call.function + "(" + first + ") on no open listing");
            else if (call.function == "FindClose") open.erase(listing);
        }
    }
    for (const auto& [handle, pattern] : open) faults.push_back("FindFirstFileA(" + pattern + ") = " + handle + " never closed");
    return faults;
}

CALL_TRACE::CALL_TRACE(std::vector<std::string> functions) : functions_(std::move(functions)) { Start(); }

CALL_TRACE::~CALL_TRACE() { Stop(); }

std::string CALL_TRACE::Trace() const {
    // Binary mode keeps from_ a plain byte offset. With nothing after it, the result is empty.
    std::ifstream in(file_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from_));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<SYSTEM_CALL> CALL_TRACE::CallsOf(DWORD threadId) const {
    return ParseCallTrace(Trace(), threadId, functions_);
}

std::vector<std::string> CALL_TRACE::LibrariesLoadedBy(DWORD threadId) const {
    // The pattern itself contains )" and would end a plain raw string early, hence the re
    // delimiter.
    static const std::regex attach(
        R"re(^([0-9a-fA-F]+):Call PE DLL \(proc=[0-9a-fA-F]+,module=[0-9a-fA-F]+ L"([^"]*)",reason=PROCESS_ATTACH.*$)re");
    std::vector<std::string> libraries;
    std::istringstream lines(Trace());
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, attach) || std::stoul(match[1].str(), nullptr, 16) != threadId) continue;
        // The path keeps the trace's escapes, as it does not pass through Argument. Repeated loads
        // stay in the list, in trace order.
        std::string name = match[2].str();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        libraries.push_back(name);
    }
    return libraries;
}
