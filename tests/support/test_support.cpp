/*
 * Gives tests scratch folders, file contents, environment settings and child processes, and takes
 * snapshots of folder trees to compare. The scoped types change something in the constructor,
 * which throws if it cannot, and undo it in the destructor, where failures mostly go unreported.
 * Paths stay in the native form inside the tests; LauncherPath turns them into the launcher's form
 * where a program is started, and RuntimePath leads back. Child processes are run through
 * RUNNING_PROGRAM, on which RunProgram is built.
 */
#include "support/test_support.h"

#include <chrono>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <stdexcept>

TEMP_FOLDER::TEMP_FOLDER() : TEMP_FOLDER(fs::temp_directory_path()) {}

TEMP_FOLDER::TEMP_FOLDER(const fs::path& base) {
    path_ = base / UniqueName("launcher-test");
    fs::create_directories(path_);
}

// Wine by default maps Z: to the Unix root, so both forms name the same folder.
fs::path OtherVolume() { return kOnWindows ? fs::path("Z:\\dev\\shm") : fs::path("/dev/shm"); }

// Gives nullopt where no second file system can be shown or written to. The folder comes back as a
// bare path, so the caller has to remove it.
std::optional<fs::path> FolderOnAnotherFileSystem(const fs::path& here) {
    const fs::path other = OtherVolume();
    const std::optional<std::uint64_t> ours = VolumeIdOf(here), there = VolumeIdOf(other);
    if (!ours || !there || *ours == *there) return std::nullopt;
    // Wine gives a drive letter one serial number and a folder of another Unix
    // file system below it another (0 for /dev/shm, measured): one that matches
    // its drive's root is a plain folder of the drive's own file system.
    if (kOnWindows && VolumeIdOf(other.root_path()) == there) return std::nullopt;
    const fs::path folder = other / UniqueName("launcher-test");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::nullopt;
    return folder;
}

TEMP_FOLDER::~TEMP_FOLDER() { RemoveTreeForcibly(path_); }

namespace {

// Windows reads a name made only of dots and blanks as "." or "..", so an entry
// of that name (a broken update step makes one, under wine) cannot be named
// there: walking into it would walk up the tree instead.
bool UnreachableHere(const fs::path& name) {
    // The test for empty is needed because find_first_not_of finds nothing in an empty name
    // either. ".. ." is unreachable on Windows, ".a" is not.
    const std::string text = name.string();
    return kOnWindows && !text.empty() && text.find_first_not_of(". ") == std::string::npos;
}

}  // namespace

void RemoveTreeForcibly(const fs::path& path) {
    std::error_code ignored;
    // Looks at a link itself, not its target: a link to a folder is removed without being walked
    // into, and a dangling link still counts as existing.
    const fs::file_status status = fs::symlink_status(path, ignored);
    if (!fs::exists(status)) return;
    if (fs::is_directory(status)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path, ignored))
            if (!UnreachableHere(entry.path().filename())) RemoveTreeForcibly(entry.path());
    }
    // Windows refuses to delete a file marked read-only. Links are left out because
    // fs::permissions follows them and would change the target.
    if (!fs::is_symlink(status)) MakeReadOnly(path, false);
    fs::remove(path, ignored);
}

ANSI_TEXT LauncherPath(const fs::path& path) { return ANSI_TEXT(path.u8string()).ReplaceAll("/", "\\"); }

std::string UniqueName(const std::string& stem) {
    // Seeded once per process and not locked, so names should be drawn from one thread at a time.
    static std::mt19937_64 generator{std::random_device{}()};
    std::ostringstream name;
    // Always 16 digits: a folder's path is as long in every run.
    name << stem << '-' << std::hex << std::setw(16) << std::setfill('0') << generator();
    return name.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // A bare file name has no parent, and create_directories must not be handed an empty path.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// nullopt means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Not an exact undo on POSIX: mode 0644 becomes 0444 when made read-only, then 0666 when made
// writable.
void MakeReadOnly(const fs::path& path, bool readOnly) {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add, ignored);
}

namespace {

// Small files by their bytes, large ones by size and time of writing, so that
// failures stay readable and large programs are not read.
std::string Describe(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return "<unreadable>";
    // A file of 256 bytes is shown by its contents, one of 257 by size and time.
    if (size <= 256) return ReadBytes(path).value_or("<unreadable>");
    std::ostringstream description;
    description << '<' << size << " bytes, written " << fs::last_write_time(path, error).time_since_epoch().count()
                << '>';
    return description.str();
}

}  // namespace

// Maps each path relative to root, with forward slashes, to a description, so two snapshots can be
// compared. Entries of skip are matched as whole paths and must be spelled as the walk spells
// them, starting with root.
TREE TreeOf(const fs::path& root, const std::vector<fs::path>& skip) {
    TREE tree;
    std::error_code error;
    // An error ends the walk, and the check below then throws, so a partial tree is never
    // returned.
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path path = it->path();
        bool skipped = false;
        for (const fs::path& excluded : skip) skipped = skipped || path == excluded;
        const fs::file_status status = fs::symlink_status(path);
        const std::string name = path.lexically_relative(root).generic_string();
        if (skipped) {
            // A skipped folder leaves no entry, and neither does anything below it.
            if (fs::is_directory(status)) it.disable_recursion_pending();
        } else if (UnreachableHere(path.filename())) {
            tree[name] = "<unreachable>";
            it.disable_recursion_pending();
        } else if (fs::is_symlink(status)) {
            tree[name] = "<link>";
        } else if (fs::is_directory(status)) {
            tree[name] = "<folder>";
        } else {
            tree[name] = Describe(path);
        }
    }
    if (error) throw std::runtime_error("cannot list " + root.string() + ": " + error.message());
    return tree;
}

std::optional<std::string> EnvironmentValue(const char* name) {
    // The size asked for counts the closing null: "rus" gives 4 here and a length of 3 below.
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::string value(size, '\0');
    const DWORD length = GetEnvironmentVariableA(name, &value[0], size);
    // A variable set to nothing counts as unset. A length of size or more means the value grew
    // between the two calls.
    if (length == 0 || length >= size) return std::nullopt;
    value.resize(length);
    return value;
}

// The old value is saved in the initialiser list, before the body overwrites it. A value of
// nullopt removes the variable.
SCOPED_VARIABLE::SCOPED_VARIABLE(const char* name, const std::optional<std::string>& value)
    : name_(name), saved_(EnvironmentValue(name)) {
    if (!SetEnvironmentVariableA(name, value ? value->c_str() : nullptr))
        throw std::runtime_error("cannot set the environment variable " + name_);
}

// Objects for the same variable must end in reverse order of their making, as locals do, or an
// inner value is put back last.
SCOPED_VARIABLE::~SCOPED_VARIABLE() { SetEnvironmentVariableA(name_.c_str(), saved_ ? saved_->c_str() : nullptr); }

SCOPED_CURRENT_FOLDER::SCOPED_CURRENT_FOLDER(const fs::path& folder) : saved_(fs::current_path()) {
    fs::current_path(folder);
}

SCOPED_CURRENT_FOLDER::~SCOPED_CURRENT_FOLDER() {
    std::error_code ignored;
    fs::current_path(saved_, ignored);
}

std::string MissingDrive() {
    for (char letter = 'Q'; letter < 'Z'; ++letter) {
        const std::string drive = std::string(1, letter) + ":";
        if (GetFileAttributesA((drive + "\\").c_str()) == INVALID_FILE_ATTRIBUTES) return drive;
    }
    throw std::runtime_error("every drive letter from Q: to Y: exists");
}

fs::path ProgramFolder() {
    char buffer[4096] = {};
    GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return fs::u8path(RuntimePath(buffer)).parent_path();
}

RUNNING_PROGRAM::RUNNING_PROGRAM(const fs::path& program) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    const ANSI_TEXT path = LauncherPath(program);
    // The path goes in as the application name, not as a command line, so blanks in it need no
    // quoting.
    if (!CreateProcessA(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
        throw std::runtime_error("cannot start " + program.string() + " (error " + std::to_string(GetLastError()) + ")");
}

RUNNING_PROGRAM::~RUNNING_PROGRAM() {
    // Tests whether there is an exit code, not its value: a program that ended with 0 is not
    // killed.
    if (!Wait(0)) Kill();
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
}

std::optional<DWORD> RUNNING_PROGRAM::Wait(DWORD milliseconds) {
    if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return std::nullopt;
    DWORD exitCode = 0;
    GetExitCodeProcess(process_.hProcess, &exitCode);
    return exitCode;
}

void RUNNING_PROGRAM::Kill() {
    TerminateProcess(process_.hProcess, 137);
    // TerminateProcess returns before the process is gone; after this wait its exit code can be
    // read.
    WaitForSingleObject(process_.hProcess, INFINITE);
}

DWORD RunProgram(const fs::path& program, DWORD* threadId) {
    RUNNING_PROGRAM running(program);
    if (threadId != nullptr) *threadId = running.ThreadId();
    return *running.Wait();
}

// ready is asked before the clock, so it runs at least once even with 0 milliseconds, and once
// more after the last pause.
bool PollUntil(DWORD milliseconds, const std::function<bool()>& ready) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds)) return false;
        Sleep(2);
    }
}
