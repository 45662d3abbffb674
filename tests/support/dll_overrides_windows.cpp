// Wine reads a program's DLL overrides from the registry as the program starts;
// an override with an empty value disables the DLL.
#include <stdexcept>

#include "platform/platform.h"
#include "support/dll_overrides.h"

DLLS_DENIED::DLLS_DENIED(const std::string& program, const std::vector<std::string>& dlls)
    : key_("Software\\Wine\\AppDefaults\\" + program) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (key_ + "\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open HKCU\\" + key_ + "\\DllOverrides");
    LONG status = ERROR_SUCCESS;
    for (const std::string& dll : dlls)
        if (status == ERROR_SUCCESS)
            status = RegSetValueExA(key, dll.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) throw std::runtime_error("cannot deny the DLLs to " + program);
}

DLLS_DENIED::~DLLS_DENIED() { RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str()); }
