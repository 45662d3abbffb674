// The call trace (see TRACED_CALL in posix_layer.h).
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/posix_layer.h"

namespace posix_layer {

namespace {

// Read while the program's static data is made, before any call can be traced,
// so a program that sets the variable later is not traced itself.
const std::string kTraceFile = [] {
    const char* file = std::getenv("POSIX_LAYER_TRACE");
    return std::string(file != nullptr ? file : "");
}();

void WriteLine(const std::string& text) {
    if (kTraceFile.empty()) return;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%04lx:", static_cast<unsigned long>(getpid()));
    const std::string line = prefix + text + "\n";
    // One appending write per line keeps lines whole when several programs trace.
    const int fd = open(kTraceFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (write(fd, line.data(), line.size()) < 0) {
        // Nothing to do: tracing must never change what the call does.
    }
    close(fd);
}

}  // namespace

TRACED_CALL::TRACED_CALL(const char* function, std::initializer_list<std::string> arguments) : function_(function) {
    if (kTraceFile.empty()) return;
    std::string text = std::string("Call ") + function + "(";
    const char* separator = "";
    for (const std::string& argument : arguments) {
        text += separator + argument;
        separator = ",";
    }
    WriteLine(text + ")");
}

void TRACED_CALL::Returned(std::uintptr_t result) {
    if (!kTraceFile.empty()) WriteLine(std::string("Ret  ") + function_ + "() retval=" + Value(result));
}

bool Tracing() { return !kTraceFile.empty(); }

void TraceLibraryLoaded(const char* name, const void* handle) {
    if (!kTraceFile.empty())
        WriteLine("Call PE DLL (proc=00000000,module=" + TRACED_CALL::Value(handle) + " L\"" + name +
                  "\",reason=PROCESS_ATTACH,res=00000000)");
}

std::string TRACED_CALL::Text(const char* text) {
    if (text == nullptr) return Value(std::uintptr_t{0});
    std::string quoted = Value(text) + " \"";
    for (const char* c = text; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '\\' || byte == '"') {
            quoted += '\\';
            quoted += *c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            quoted += escaped;
        } else {
            quoted += *c;
        }
    }
    return quoted + "\"";
}

// Nothing while no trace is written: a listing's every FindNextFileA formats its
// two numbers otherwise.
std::string TRACED_CALL::Value(std::uintptr_t value) {
    if (kTraceFile.empty()) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace posix_layer
