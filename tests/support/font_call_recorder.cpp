/*
 * Two function-local statics hold the state: a list of text lines and a map from path to count.
 * The three system functions format their arguments into a line and append it, and the font_calls
 * functions read, clear or prime that state. Neither static is locked, so calls must not overlap
 * between threads.
 */
#include "support/font_call_recorder.h"

#include <cstdio>
#include <map>

#include "platform/platform.h"

namespace {

// Built on first use, so a call made while another file's statics are initialised still finds it
// ready.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

std::map<std::string, int>& Counts() {
    static std::map<std::string, int> counts;
    return counts;
}

std::string Hex(unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

std::string Pointer(const void* pointer) {
    return pointer == nullptr ? "null" : Hex(reinterpret_cast<std::uintptr_t>(pointer));
}

std::string Quoted(LPCSTR text) { return text == nullptr ? "null" : "\"" + std::string(text) + "\""; }

}  // namespace

namespace font_calls {

// Returns a copy, which later calls or Clear leave unchanged.
std::vector<std::string> Recorded() { return Calls(); }

void Clear() {
    Calls().clear();
    Counts().clear();
}

void SetCount(const std::string& path, int count) { Counts()[path] = count; }

}  // namespace font_calls

int AddFontResourceExA(LPCSTR path, DWORD flags, LPVOID reserved) {
    int count = 1;
    if (path != nullptr) {
        // Looks up with find because operator[] would insert a count of 0 for an unknown path.
        const auto set = Counts().find(path);
        if (set != Counts().end()) count = set->second;
    }
    Calls().push_back("AddFontResourceExA(" + Quoted(path) + ", " + Hex(flags) + ", " + Pointer(reserved) +
                      ") = " + std::to_string(count));
    return count;
}

BOOL RemoveFontResourceExA(LPCSTR path, DWORD flags, LPVOID reserved) {
    Calls().push_back("RemoveFontResourceExA(" + Quoted(path) + ", " + Hex(flags) + ", " + Pointer(reserved) + ")");
    return TRUE;
}

BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The cast sign-extends, so an lParam of -1 is recorded as 0xffffffffffffffff.
    Calls().push_back("SendNotifyMessageA(" + Pointer(window) + ", " + Hex(message) + ", " + Hex(wParam) + ", " +
                      Hex(static_cast<unsigned long long>(lParam)) + ")");
    return TRUE;
}
