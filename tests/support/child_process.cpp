/*
 * Starts child processes for tests in two ways. RunChild forks and connects three close-on-exec
 * pipes to the child's standard streams, then execs the program with argument and environment
 * lists built beforehand. In a single poll loop it writes the input and drains both outputs until
 * both close, kills the child at the time limit, and finally reaps it for its exit code or signal.
 * TBackgroundChild spawns a program whose standard error goes to a file; Errors rereads that file
 * and WaitForErrors polls it. Signal, Wait and the destructor act on the stored pid, which a
 * failed spawn or a finished Wait leaves at -1.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kzmv::testing {
namespace {

struct TPipe {
    int read = -1, write = -1;
    TPipe() {
        int ends[2];
        // O_CLOEXEC keeps these ends out of the exec'd program; the dup2 copies on 0, 1 and 2 are
        // not close-on-exec, so only they survive.
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read = ends[0];
        write = ends[1];
    }
};

// The parent's environment with the run's changes, as "NAME=value" strings.
std::vector<std::string> ChildEnvironment(const TChildRun& run) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Any name the run lists is dropped here, with or without a value, so the loop below adds
        // at most one entry for it. An entry without '=' counts as a name in full.
        if (run.Environment.count(name) == 0) result.push_back(text);
    }
    for (const auto& [name, value] : run.Environment)
        if (value) result.push_back(name + "=" + *value);
    return result;
}

}  // namespace

TChildResult RunChild(const TChildRun& run) {
    // A child that ends before reading all its input must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments{run.Program};
    arguments.insert(arguments.end(), run.Arguments.begin(), run.Arguments.end());
    // argv and envp point into these string vectors, which must outlive the execve call.
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment(run);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    TPipe in, out, err;
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // In the child, exit code 127 reports a failed chdir or execve, so the caller sees it as an
    // ordinary exit code.
    if (pid == 0) {
        dup2(in.read, 0);
        dup2(out.write, 1);
        dup2(err.write, 2);
        if (!run.WorkingFolder.empty() && chdir(run.WorkingFolder.c_str()) != 0) _exit(127);
        execve(run.Program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes the child's ends, so the output pipes reach end of file once every copy
    // held by the child closes, and that ends the loop below.
    close(in.read);
    close(out.write);
    close(err.write);

    // Feeds the input and drains both outputs together, so that no pipe fills up and blocks.
    TChildResult result;
    std::size_t fed = 0;
    const auto closeInput = [&in] {
        close(in.write);
        in.write = -1;
    };
    // Empty input closes stdin at once, so the child reads end of file. Otherwise writes are made
    // non-blocking, so a full pipe gives a short write instead of stalling the loop.
    if (run.Input.empty())
        closeInput();
    else
        fcntl(in.write, F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + run.Limit;
    bool killed = false;
    while (out.read >= 0 || err.read >= 0) {
        pollfd fds[3];
        int count = 0;
        if (out.read >= 0) fds[count++] = {out.read, POLLIN, 0};
        if (err.read >= 0) fds[count++] = {err.read, POLLIN, 0};
        if (in.write >= 0) fds[count++] = {in.write, POLLOUT, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Past the deadline the child is killed once; the loop still runs until its outputs close.
        if (left.count() <= 0 && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        // The wait is never shorter than 100 ms, so the loop does not spin after the deadline
        // while the killed child's pipes close. EINTR just starts another round.
        if (poll(fds, nfds_t(count), int(std::max<long long>(left.count(), 100))) < 0 && errno != EINTR) break;
        for (int i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in.write) {
                // Writes from the first byte not yet fed; a short write leaves the rest for the
                // next POLLOUT.
                const ssize_t n = write(in.write, run.Input.data() + fed, run.Input.size() - fed);
                if (n > 0) fed += std::size_t(n);
                // A write error, such as EPIPE from a child that closed its input (SIGPIPE is
                // ignored above), stops the feeding.
                if (n < 0 || fed == run.Input.size()) closeInput();
                continue;
            }
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == out.read ? result.Output : result.Errors;
            if (n > 0) {
                target.append(buffer, std::size_t(n));
            } else {
                close(fds[i].fd);
                (fds[i].fd == out.read ? out.read : err.read) = -1;
            }
        }
    }
    // Input may still be open if both outputs closed before all of it was fed.
    if (in.write >= 0) close(in.write);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, including one killed at the limit, keeps ExitCode at -1.
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    return result;
}

TBackgroundChild::TBackgroundChild(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& errorFile)
    : errorFile_(errorFile) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Before the program starts, its standard error is opened on the file, which is created or
    // truncated. Standard input and output stay the test's.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // On failure pid_ is -1, so Started is false and the other methods do nothing.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

TBackgroundChild::~TBackgroundChild() {
    // Nothing to do when the child never started or Wait has already reaped it.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

// Rereads the whole file on each call, so it sees everything written so far.
std::string TBackgroundChild::Errors() const {
    std::ifstream in(errorFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TBackgroundChild::WaitForErrors(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The text is looked for before the deadline is checked, so the file is always read at least
    // once.
    while (Errors().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void TBackgroundChild::Signal(int number) {
    if (pid_ > 0) kill(pid_, number);
}

int TBackgroundChild::Wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Cleared so the destructor neither kills nor waits for a pid that has already been reaped.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kzmv::testing
