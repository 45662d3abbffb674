// Under wine the trace is wine's relay trace: WINEDEBUG=+relay in the started
// program's environment, limited to the functions named by the RelayInclude
// value in the registry. Wine writes it to the program's Unix standard error,
// which it inherits from the test: the wine-run-captured wrapper points that at
// a file and names it in LAUNCHER_TEST_STDERR.
#include <stdexcept>

#include "support/call_trace.h"

namespace {

void SetRelayInclude(const std::string& functions) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Debug", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open HKCU\\Software\\Wine\\Debug");
    const LONG status = RegSetValueExA(key, "RelayInclude", 0, REG_SZ, reinterpret_cast<const BYTE*>(functions.c_str()),
                                       static_cast<DWORD>(functions.size() + 1));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) throw std::runtime_error("cannot set RelayInclude");
}

}  // namespace

fs::path CapturedStandardError() {
    const std::optional<std::string> file = EnvironmentValue("LAUNCHER_TEST_STDERR");
    if (!file)
        throw std::runtime_error("LAUNCHER_TEST_STDERR is not set: run this test through ctest, "
                                 "whose wine-run-captured wrapper gives the test its standard error as a file");
    return fs::path(*file);
}

void CALL_TRACE::Start() {
    file_ = CapturedStandardError();
    std::error_code error;
    from_ = fs::file_size(file_, error);
    if (error) throw std::runtime_error("cannot read " + file_.string() + ": " + error.message());

    std::string list;
    for (const std::string& function : functions_) list += (list.empty() ? "" : ";") + function;
    SetRelayInclude(list);

    switch_.emplace("WINEDEBUG", "+relay");
}

void CALL_TRACE::Stop() { switch_.reset(); }
