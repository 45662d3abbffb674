#include "core/locations.h"

#include "platform/platform.h"
#include "util/ansi_path.h"
#include "util/code_page.h"
#include "xml/application_id.h"

namespace {
const std::uint32_t kPathStep = 260;
// Windows paths end at 32,767 characters; past that the failure is not the buffer.
const std::uint32_t kPathLimit = 32768;
}  // namespace

bool ReadModulePath(BYTE_BUFFER& buffer, ANSI_TEXT& modulePath) {
    buffer.Allocate(kPathStep);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.Data(), buffer.Size());
        // A truncated path returns a length equal to the buffer size, so equality means another
        // try, as 0 does. Sizes run 260, 520 and on to 33020, the first above the limit, where the
        // last try is made.
        if (length != 0 && length != buffer.Size()) break;
        if (buffer.Size() > kPathLimit) return false;
        buffer.Resize(buffer.Size() + kPathStep);
    }
    modulePath = ANSI_TEXT(buffer.Data());
    return true;
}

ANSI_TEXT InstallFolderOf(const ANSI_TEXT& modulePath) {
    // By characters: on a double-byte code page "\\" may be a character's second byte.
    return FolderOf(modulePath);
}

ANSI_TEXT ReadEnvironmentVariable(BYTE_BUFFER& buffer, const char* name) {
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    // The size includes the terminating null. For an unset variable it is 0, so the buffer is
    // emptied before the early return.
    buffer.Resize(size);
    if (size == 0) return ANSI_TEXT();
    GetEnvironmentVariableA(name, buffer.Data(), buffer.Size());
    return buffer.ToText();
}

const char* StorageVerdictName(STORAGE_VERDICT verdict) {
    switch (verdict) {
    case STORAGE_VERDICT::USABLE: return "usable";
    case STORAGE_VERDICT::NO_APPDATA: return "no-appdata";
    case STORAGE_VERDICT::ID_NOT_A_NAME: return "id-not-a-name";
    case STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME: return "id-read-as-another-name";
    case STORAGE_VERDICT::ID_OUTSIDE_THE_CODE_PAGE: return "id-outside-the-code-page";
    case STORAGE_VERDICT::ID_FOLDER_NAME_UNUSABLE: return "id-folder-name-unusable";
    }
    return "unknown";
}

USER_STORAGE UserStorageOf(const ANSI_TEXT& appData, const UTF8_TEXT& applicationId) {
    USER_STORAGE storage;
    // The id is UTF-8; the folder is named in the ANSI code page. One it cannot
    // hold keeps the id's own bytes, which name another folder: not usable.
    ANSI_TEXT folderName;
    if (!ToAnsiCodePage(applicationId, folderName)) folderName.assign(applicationId.data(), applicationId.size());
    storage.applicationDataFolder = appData + "\\" + folderName;
    if (appData.empty()) {
        storage.verdict = STORAGE_VERDICT::NO_APPDATA;
        return storage;
    }
    switch (ApplicationIdFaultOf(applicationId)) {
    case ID_FAULT::NONE: storage.verdict = STORAGE_VERDICT::USABLE; break;
    case ID_FAULT::NOT_A_NAME: storage.verdict = STORAGE_VERDICT::ID_NOT_A_NAME; break;
    case ID_FAULT::READ_AS_ANOTHER_NAME: storage.verdict = STORAGE_VERDICT::ID_READ_AS_ANOTHER_NAME; break;
    case ID_FAULT::OUTSIDE_THE_CODE_PAGE: storage.verdict = STORAGE_VERDICT::ID_OUTSIDE_THE_CODE_PAGE; break;
    }
    return storage;
}
