// Natively the POSIX layer writes the trace into the file named by
// POSIX_LAYER_TRACE, which programs read as they start.
#include "support/call_trace.h"

namespace {
const char* const kSwitch = "POSIX_LAYER_TRACE";
}

void CALL_TRACE::Start() {
    file_ = fs::temp_directory_path() / UniqueName("call-trace");
    from_ = 0;
    switch_.emplace(kSwitch, file_.string());  // read by the layer: a system path
}

void CALL_TRACE::Stop() {
    switch_.reset();
    std::error_code ignored;
    fs::remove(file_, ignored);
}
