// The one seam between the launcher and the operating system.
//
// On Windows this is the system's own <windows.h>. Elsewhere it declares the
// small subset of kernel32, user32 and gdi32 the launcher calls, with the same
// names, types and constant values, and platform_posix/ implements it. Paths
// cross the POSIX layer with "\" and "/" swapped, so the launcher's own path
// arithmetic works on backslashes everywhere.
#pragma once

#include <string>

#ifdef _WIN32
// Lean: the full header brings COM's XML types, whose names clash with ours.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The path as the C run-time's fopen takes it: on Windows, the same bytes.
inline std::string RuntimePath(const char* path) { return path; }

// A path a user gave (on a command line, say) in the launcher's form, with "\"
// between components; empty when it has none. On Windows "/" separates too.
inline std::string LauncherPathOf(const char* userPath) {
    std::string path(userPath);
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
// A launcher path as the user writes it: on Windows, the same bytes.
inline std::string UserPathOf(const char* path) { return path; }

#else

#include <cstdint>

#define WINAPI
#define CALLBACK

typedef int BOOL;
typedef BOOL* LPBOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef std::uint32_t DWORD;
typedef unsigned int UINT;
typedef long LONG;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
// UTF-16 code units, as on Windows (wchar_t is 32 bits here).
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* LPCWCH;
typedef void* LPVOID;
typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;

struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260
#define INVALID_HANDLE_VALUE ((HANDLE)(std::intptr_t)-1)
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u

#define DELETE 0x00010000u
#define SYNCHRONIZE 0x00100000u  // of a mutex: the right to wait on it (and so to own and release it)
#define FILE_READ_ATTRIBUTES 0x00000080u
#define FILE_ADD_FILE 0x00000002u  // of a folder: the right to make a file in it
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
// CreateFileA: a folder may be opened (for its attributes), and a link itself
// rather than what it leads to.
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u
// Reparse tags: what kind of reparse point an entry is.
#define IO_REPARSE_TAG_MOUNT_POINT 0xA0000003u
#define IO_REPARSE_TAG_SYMLINK 0xA000000Cu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u

#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_LOCK_VIOLATION 33u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_NAME 123u
#define ERROR_DIR_NOT_EMPTY 145u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_ENVVAR_NOT_FOUND 203u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_NOT_OWNER 288u

#define CP_ACP 0u
#define CP_UTF8 65001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
#define ERROR_NO_UNICODE_TRANSLATION 1113u

#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u

#define FR_PRIVATE 0x10u
#define HWND_BROADCAST ((HWND)(std::uintptr_t)0xFFFF)
#define WM_FONTCHANGE 0x001Du

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Laid out as on 64-bit Windows: cb is 104 there.
struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize;
    DWORD dwXCountChars, dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
typedef STARTUPINFOA* LPSTARTUPINFOA;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION* LPBY_HANDLE_FILE_INFORMATION;

// Only the class the launcher asks for, with Windows' value.
enum FILE_INFO_BY_HANDLE_CLASS { FileAttributeTagInfo = 9 };
struct FILE_ATTRIBUTE_TAG_INFO {
    DWORD FileAttributes;
    DWORD ReparseTag;
};

// kernel32
// The executable's path in the ANSI code page: on a page other than UTF-8, a
// character the page lacks comes out as a look-alike (best fit) or "?", as on
// Windows. The W form gives the path itself, in UTF-16.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// The value in UTF-16: the environment's bytes read as UTF-8. The length
// without the zero, or the room needed with it; 0 when unset.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends the process at once, as a crash would: SIGKILL.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// A named mutex, shared by all processes of one user (whatever the namespace
// prefix of its name) and released when its holder dies, closes it or releases
// it. Not provided: an unnamed one, initialOwner TRUE, and a second handle to
// the same name in one process (its wait would not count as the owner's, so
// one thread cannot take it twice). Waits on it never report WAIT_ABANDONED.
// CreateMutexA fails with ERROR_ACCESS_DENIED where the mutex stands but this
// process may not have it with full access: its file, made by another of the
// user's processes (as root, say), does not open for writing.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
// The mutex of that name, only where it stands (else ERROR_FILE_NOT_FOUND):
// with SYNCHRONIZE, a file that opens for reading is enough to wait on it.
HANDLE OpenMutexA(DWORD access, BOOL inheritHandle, LPCSTR name);
// Lets go of a mutex this handle's wait took; ERROR_NOT_OWNER when it holds none.
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE handle);
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
// Of an open file or folder: nNumberOfLinks counts its names (hard links).
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
// FileAttributeTagInfo only: the attributes and, for a reparse point, its tag.
BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
// Writes what the file holds through to its disk before it returns.
BOOL FlushFileBuffers(HANDLE file);
BOOL DeleteFileA(LPCSTR path);
DWORD GetFileAttributesA(LPCSTR path);
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
// The path by the short names of its components, where the volume keeps them;
// this layer's file systems keep none, so it is the path itself, as on such a
// Windows volume. The length without the zero, or the room needed with it.
DWORD GetShortPathNameA(LPCSTR path, LPSTR shortPath, DWORD size);
// The same in UTF-16: the path itself where it stands, whatever the code page.
DWORD GetShortPathNameW(LPCWSTR path, LPWSTR shortPath, DWORD size);
// The path from the root of its drive, with the current folder before a relative
// one. The length without the zero, or the room needed with it.
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR full, LPSTR* filePart);
// The ANSI code page: 65001 (UTF-8), as the launcher's manifest asks, unless
// POSIX_LAYER_ANSI_CODE_PAGE (read at start-up) names another, as a Windows
// without UTF-8 support gives its legacy one. Known besides: 1252, and 932
// (Japanese, double-byte, by the C library's iconv). On a code page other than
// UTF-8, the layer's paths are in that code page and its POSIX names UTF-8:
// each path is converted on its way in and each name on its way out.
UINT GetACP();
// UTF-8 or the ANSI code page to UTF-16; a length of -1 counts the terminating
// zero. Bytes that are no character become U+FFFD, or fail the call with
// MB_ERR_INVALID_CHARS. With no room given (wideLength 0), the units needed.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength);
// UTF-16 to UTF-8 or the ANSI code page; a length of -1 counts the terminating
// zero. With WC_NO_BEST_FIT_CHARS, a character whose bytes in the code page do
// not read back as itself becomes defaultChar ("?" when null) and sets
// *usedDefaultChar; without it, one the page lacks may come as a look-alike
// (its best fit) first. For UTF-8 the last two must be null, as on Windows.
// With no room given (length 0), the bytes needed.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideLength, LPSTR text, int length,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);
// True when byte begins a character of two bytes in the code page (CP_ACP: the
// ANSI one); FALSE for every byte of UTF-8 and the single-byte pages.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);
// Compares UTF-16 texts unit by unit; ignoring case, each unit is upper-cased
// first, as the file system compares names: by one unit of its own, never two
// ("ß" stays), and only where that lower-cases back ("µ" and "ı" stay too).
int CompareStringOrdinal(LPCWCH first, int firstLength, LPCWCH second, int secondLength, BOOL ignoreCase);
DWORD GetLastError();
void SetLastError(DWORD error);
void Sleep(DWORD milliseconds);

// user32
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Hands the message to each window and returns without waiting for any to handle it.
BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// gdi32
int AddFontResourceExA(LPCSTR path, DWORD flags, LPVOID reserved);
BOOL RemoveFontResourceExA(LPCSTR path, DWORD flags, LPVOID reserved);

// The path as the C run-time's fopen takes it: every "\\" turned into "/".
std::string RuntimePath(const char* path);

// A POSIX path in the launcher's form, "/" turned into "\\"; empty when the path
// holds a "\\", which the Windows form cannot express, or lies outside the
// layer's drive (see POSIX_LAYER_DRIVE_ROOT in posix/posix_layer.h).
std::string LauncherPathOf(const char* userPath);
// A launcher path as the user writes it, in the POSIX form.
std::string UserPathOf(const char* path);

// The program's entry, as on Windows; the POSIX layer's main() calls it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showMode);

#endif
