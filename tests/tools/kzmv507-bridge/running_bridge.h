#pragma once
// The real kzmv507-bridge as another process of the test: started on 127.0.0.1 at a port of
// the system's choosing (read from what it prints), stopped with SIGTERM when the guard goes.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace kzmv::e2e {

class TRunningBridgeProgram {
public:
    explicit TRunningBridgeProgram(const std::filesystem::path& executable);
    // Stops the bridge (SIGTERM, then SIGKILL) unless Stop() did.
    ~TRunningBridgeProgram();
    TRunningBridgeProgram(const TRunningBridgeProgram&) = delete;
    TRunningBridgeProgram& operator=(const TRunningBridgeProgram&) = delete;

    // 0 when the bridge did not start; StartProblem() says why.
    std::uint16_t Port() const { return port_; }
    const std::string& StartProblem() const { return startProblem_; }
    bool StillRunning();
    // Sends SIGTERM and waits; the exit code, or -1 when it did not exit by itself.
    int Stop();

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string startProblem_;
};

}  // namespace kzmv::e2e
