// Natively the POSIX layer writes the trace into the file named by
// POSIX_LAYER_TRACE, which programs read as they start.
#include "support/call_trace.h"

namespace {
const char* const kSwitch = "POSIX_LAYER_TRACE";
}

void CALL_TRACE::Start() {
    char value[4096] = {};
    hadValue_ = GetEnvironmentVariableA(kSwitch, value, sizeof value) > 0;
    saved_ = value;
    file_ = fs::temp_directory_path() / UniqueName("call-trace");
    from_ = 0;
    SetEnvironmentVariableA(kSwitch, file_.string().c_str());  // read by the layer: a system path
}

void CALL_TRACE::Stop() {
    SetEnvironmentVariableA(kSwitch, hadValue_ ? saved_.c_str() : nullptr);
    std::error_code ignored;
    fs::remove(file_, ignored);
}
