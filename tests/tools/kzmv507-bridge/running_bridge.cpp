/*
 * Starts the bridge executable as a child process with its standard output on a pipe, and learns
 * its port from the first line it prints. The constructor waits up to 20 s for that line and then
 * parses it. Any failure is recorded in startProblem_ instead of being thrown, and port_ then
 * stays 0. Stop ends the child with SIGTERM and reaps it; the destructor handles a child that Stop
 * has not reaped.
 */
#include "tests/tools/kzmv507-bridge/running_bridge.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

namespace kzmv::e2e {

using namespace std::chrono_literals;

TRunningBridgeProgram::TRunningBridgeProgram(const std::filesystem::path& executable) {
    int out[2];
    if (pipe(out) != 0) {
        startProblem_ = "cannot make a pipe";
        return;
    }
    pid_ = fork();
    // In the child, stdout becomes the pipe's write end and both original ends are closed; exit
    // code 127 tells the parent that exec failed.
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(executable.c_str(), executable.c_str(), "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its write end so that read returns 0 once the child exits, instead of
    // blocking for ever.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        startProblem_ = "cannot start " + executable.string();
        return;
    }
    // "kzmv507-bridge: listening on 127.0.0.1:PORT (TCP and UDP)"
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The loop ends at the first newline, at the deadline, or at end of output or a read error;
    // the 100 ms poll keeps the deadline checked even when the child prints nothing.
    while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        said.append(buffer, std::size_t(got));
    }
    close(out[0]);
    std::smatch match;
    if (std::regex_search(said, match, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+) \\(TCP and UDP\\)")))
        port_ = static_cast<std::uint16_t>(std::stoi(match[1]));
    else
        startProblem_ = "the bridge did not say where it listens: '" + said + "'";
}

TRunningBridgeProgram::~TRunningBridgeProgram() {
    if (pid_ > 0 && Stop() < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool TRunningBridgeProgram::StillRunning() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

int TRunningBridgeProgram::Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(10ms);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kzmv::e2e
