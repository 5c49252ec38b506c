// One client of the bridge: the input is what the client sends, in pieces, and the session runs
// with a recording figure link and a motion stage at times the target chooses. Every reply is
// "ok" or "error: ", there are never more replies than lines, and once everything is answered
// the counts of the "ok N" replies (and of the motions stopped on the way) add up to the
// commands that reached the figure.
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/bridge_session.h"
#include "tests/bridge/recording_link.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kzmv;
using namespace std::chrono_literals;

constexpr std::size_t Piece = 97;  // bytes a read: lines arrive cut anywhere
constexpr int RoundsAfterTheEnd = 64;

void Require(bool rule) {
    if (!rule) std::abort();
}

// The count a reply says reached the figure: N of "ok N" (not of get's state, whose numbers
// are settings) and of "...; the motion stopped after N commands".
std::int64_t CountOf(std::string_view reply) {
    if (reply.find(" # handled ") != std::string_view::npos) return 0;
    std::string_view number;
    if (reply.starts_with("ok ")) {
        number = reply.substr(3);
    } else if (const std::size_t after = reply.find("stopped after "); after != std::string_view::npos) {
        number = reply.substr(after + 14);
    } else {
        return 0;
    }
    std::int64_t count = 0;
    for (std::size_t i = 0; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
        count = count * 10 + (number[i] - '0');
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    bridge_test::TRecordingLink link;
    TMotionStage stage;
    std::string replies;
    bool finished = false;
    {
        TBridgeSession session(link, stage);
        auto now = std::chrono::steady_clock::time_point() + 1h;
        const auto round = [&](std::chrono::milliseconds step) {
            now += step;
            session.Run(now);
            stage.Run(now);
            session.Run(now);
            replies += session.Output();
            session.DropOutput(session.Output().size());
        };
        for (std::size_t at = 0; at < input.size(); at += Piece) {
            session.Receive(input.substr(at, Piece));
            round(7ms);
        }
        session.EndOfInput();
        // Motions play out in hour-long strides; one that loops on and on is left unfinished.
        for (int i = 0; i < RoundsAfterTheEnd && !session.Finished(); ++i) round(i < 8 ? 10ms : 1h);
        finished = session.Finished();
    }

    std::size_t lines = 1;  // the last one may lack its '\n'
    for (const char c : input) lines += c == '\n';
    std::size_t replyCount = 0;
    std::int64_t counted = 0;
    std::string_view rest = replies;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        Require(end != std::string_view::npos);
        const std::string_view reply = rest.substr(0, end);
        Require(reply == "ok" || reply.starts_with("ok ") || reply.starts_with("error: "));
        counted += CountOf(reply);
        ++replyCount;
        rest.remove_prefix(end + 1);
    }
    Require(replyCount <= lines);
    Require(counted <= std::int64_t(link.SentCount()));
    if (finished) Require(counted == std::int64_t(link.SentCount()));
    return 0;
}
