// Internals shared by the files of the POSIX layer.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <type_traits>
#include <utility>

#include "platform/platform.h"

namespace posix_layer {

// Launcher paths use "\"; the system's use "/". A launcher path from the root
// ("\x") lies below the layer's drive root: the system's root, unless
// POSIX_LAYER_DRIVE_ROOT names another folder. FromSystemPath is empty for a
// path with no launcher form: one holding "\", or one outside the drive.
std::string ToSystemPath(const char* path);
std::string FromSystemPath(const std::string& path);
// The same path in the launcher's form but in UTF-8, as the system names it,
// whatever the code page; empty where it has no launcher form.
std::string LauncherFormOf(const std::string& path);

// The running executable's path in the launcher's form, in UTF-8 (LauncherFormOf);
// empty when it has none.
std::string ExecutablePath();

// On a code page other than UTF-8, launcher paths are in the ANSI code page and
// POSIX names in UTF-8, as Windows keeps names in UTF-16: SystemNameOf gives a
// launcher text's UTF-8, AnsiNameOf a POSIX name in the code page, a character
// the page lacks as "?" (*held false then). ListedNameOf is the name as
// Windows' ANSI calls give it back (a listing, the module path): a character
// the page lacks by its best fit (BestFitInCodePage), else "?". On UTF-8 each
// is the text itself.
std::string SystemNameOf(const std::string& text);
std::string AnsiNameOf(const std::string& name, bool* held);
std::string ListedNameOf(const std::string& name);

// A UTF-16 unit in the single- or double-byte code page (1252, 932), appended
// to out: EncodeInCodePage only where the bytes read back as the unit itself,
// as WC_NO_BEST_FIT_CHARS asks; BestFitInCodePage, for a unit the page lacks,
// the look-alike Windows' default conversion gives, where the layer's rule
// knows one (best_fit.cpp). False, out unchanged, otherwise.
bool EncodeInCodePage(UINT codePage, char16_t unit, std::string& out);
bool BestFitInCodePage(UINT codePage, char16_t unit, std::string& out);

// What the one lstat of the system path that ToSystemPath gives told, where it
// made one on that very path: known, and then its status or the errno it failed
// with. A call that would lstat the path again takes this answer (LstatOf).
// answered: where the folder's index found the last name missing, its stamp
// (for FOLDER_CHANGE), else 0.
struct PATH_STATE {
    bool known = false;
    int error = 0;
    struct stat status;
    std::uint64_t answered = 0;
};
std::string ToSystemPath(const char* path, PATH_STATE& state);
// The same for a launcher path in UTF-8, whatever the code page (the W calls').
std::string SystemPathOfUtf8(std::string launcher, PATH_STATE& state);
// lstat of system, or what state knew of it: 0, or -1 with errno set.
int LstatOf(const std::string& system, const PATH_STATE& state, struct stat& status);
// The same for stat, which follows a link: state serves unless it saw a link.
int StatOf(const std::string& system, const PATH_STATE& state, struct stat& status);

// A UTF-16 unit as CompareStringOrdinal compares it when it ignores case.
char16_t UpperCaseUnit(char16_t unit);

// Sets the thread's last error and gives FALSE: "return Fail(ERROR_...);".
BOOL Fail(DWORD error);
// The same, for the error a system call left in errno.
BOOL FailWithErrno(int error);

// Every HANDLE the layer gives out points to one of these.
struct HANDLE_OBJECT {
    virtual ~HANDLE_OBJECT() = default;
};

struct FILE_HANDLE : HANDLE_OBJECT {
    FILE_HANDLE(int fd, std::string path) : fd(fd), path(std::move(path)) {}
    ~FILE_HANDLE() override;
    int fd;
    std::string path;  // the system's form, as opened
};

// A file's Windows attributes from its lstat status and its system path (a link
// to a folder is a folder too, as a junction is).
DWORD AttributesFrom(const struct stat& status, const std::string& path);

// Files the system holds in use, as GDI holds a registered font file until it
// is withdrawn: moving one (from or onto it), deleting it or copying over it
// fails with ERROR_SHARING_VIOLATION. Each HoldFile is undone by one LetGoOfFile.
void HoldFile(const struct stat& file);
void LetGoOfFile(const struct stat& file);
bool IsHeld(const struct stat& file);

struct PROCESS_HANDLE : HANDLE_OBJECT {
    explicit PROCESS_HANDLE(pid_t pid) : pid(pid) {}
    // Reaps the child once; later calls give the stored code.
    bool Wait(bool block);
    pid_t pid;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
};

struct THREAD_HANDLE : HANDLE_OBJECT {};

// A named mutex: an flock on a file of its name in the user's own runtime
// folder. The system drops the lock with the last descriptor, so a holder that
// dies releases it, as Windows abandons a dead thread's mutex.
struct MUTEX_HANDLE : HANDLE_OBJECT {
    explicit MUTEX_HANDLE(int fd) : fd(fd) {}
    ~MUTEX_HANDLE() override;
    // WAIT_OBJECT_0 once held, WAIT_TIMEOUT when another process kept it that long.
    DWORD Acquire(DWORD milliseconds);
    // False when this handle holds no lock.
    bool Release();
    int fd;
    bool held = false;
};

// Waits up to milliseconds (INFINITE: without a limit) for ready() to hold,
// trying every few milliseconds; true when it held.
bool PollUntil(DWORD milliseconds, const std::function<bool()>& ready);

// The layer's counterpart of wine's relay trace, in the same line format, so a
// test reads what either build asked of the system alike. A program started
// with POSIX_LAYER_TRACE naming a file appends two lines per traced call:
//   <pid>:Call <dll>.<function>(<arguments>)
//   <pid>:Ret  <dll>.<function>() retval=<result>
// Numbers and pointers are hexadecimal; a string argument is its pointer and its
// text in quotes, backslashes and quotes escaped. The variable is read once, at
// start-up, as wine reads WINEDEBUG; unset, nothing is written.
class TRACED_CALL {
public:
    TRACED_CALL(const char* function, std::initializer_list<std::string> arguments);
    TRACED_CALL(const TRACED_CALL&) = delete;
    TRACED_CALL& operator=(const TRACED_CALL&) = delete;

    // Writes the result line and gives the result back: "return call.Return(x);".
    template <typename T>
    T Return(T result) {
        if constexpr (std::is_pointer_v<T>) Returned(reinterpret_cast<std::uintptr_t>(result));
        else Returned(static_cast<std::uintptr_t>(result));
        return result;
    }

    static std::string Text(const char* text);
    static std::string Value(std::uintptr_t value);
    static std::string Value(const void* pointer) { return Value(reinterpret_cast<std::uintptr_t>(pointer)); }

private:
    void Returned(std::uintptr_t result);
    const char* function_;
};

// True when calls are traced (POSIX_LAYER_TRACE names a file): a call traced
// only for counting asks first, so that untraced it formats nothing.
bool Tracing();

// The trace line wine writes when a DLL is attached to a process, written when
// the layer opens a library at run time: <pid>:Call PE DLL (...,module=<handle> L"<name>",reason=PROCESS_ATTACH,...)
void TraceLibraryLoaded(const char* name, const void* handle);

}  // namespace posix_layer
