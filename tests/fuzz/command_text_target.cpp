// Command text as every tool reads it: the input is a stream of lines. Each line read gives
// pairs that, written back as a line, read as the same pairs; a fault is the reader's own error,
// said in a short message without control bytes (messages go to terminals and over the network).
#include <cstdlib>
#include <sstream>
#include <string>

#include "motion_files/motor_command_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A quoted word is at most 40 bytes, each written as up to four characters.
constexpr std::size_t LongestMessage = 300;

void Require(bool rule) {
    if (!rule) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kzmv;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    TCommandTextReader reader(input);
    std::vector<TMotorSetting> pairs;
    int lastLine = 0;
    try {
        while (reader.Next(pairs)) {
            Require(!pairs.empty() && reader.Line() > lastLine);
            lastLine = reader.Line();
            Require(ParseMotorCommandLine(FormatMotorCommandLine(pairs)) == pairs);
        }
    } catch (const ECommandInput& fault) {
        const std::string& message = fault.Message();
        Require(message.size() <= LongestMessage && message.starts_with("line "));
        for (const char c : message) Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    }
    return 0;
}
