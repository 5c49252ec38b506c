#pragma once
// What kzmv507-motion is asked to do, read from its command line: a command, a motion file and,
// for `steps`, how to play it. Tested without running the program
// (tests/tools/kzmv507-motion/motion_tool_options_test.cpp).
#include <optional>
#include <string>

#include "motion_files/motion_schedule.h"

namespace kzmv {

enum class TMotionCommand { Check, Info, Steps, Mirror };

struct TMotionToolOptions {
    TMotionCommand Command = TMotionCommand::Check;
    std::string File;
    std::optional<int> Passes;    // --loop, instead of the motion's own
    std::optional<TSpeed> Speed;  // --speed
    bool Help = false;
};

// The outcome of reading the command line: options, or the message of a bad one (the program
// then says it, and where the help is, and ends with exit code 2).
struct TMotionToolParse {
    TMotionToolOptions Options;
    std::string Error;
};

TMotionToolParse ParseMotionToolOptions(int argc, char** argv);

extern const char* const MotionToolUsage;

}  // namespace kzmv
