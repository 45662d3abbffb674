/*
 * Starts a program with posix_spawn, with no input and its output and errors sent to files, and
 * turns the way it ended into one exit code. It also makes the FIFO that serves as a file the tool
 * cannot copy.
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>

#include "support/tool_run.h"

extern char** environ;

DWORD StartAndWait(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& out,
                   const fs::path& err) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must be complete before this loop: adding
    // one later could move them all.
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + words[0]);
    int status = 0;
    // A signal can interrupt the wait before the program has ended, so it is tried again.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
    return WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 128u + static_cast<DWORD>(WTERMSIG(status));
}

UNCOPYABLE_FILE::UNCOPYABLE_FILE(const fs::path& path) : path_(path) {
    fs::create_directories(path.parent_path());
    // mkfifo fails when the path already exists, so an ordinary file there is never taken for the
    // FIFO.
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO at " + path.string());
}

UNCOPYABLE_FILE::~UNCOPYABLE_FILE() {
    std::error_code ignored;
    fs::remove(path_, ignored);
}
