#pragma once
// What kzmv507-motor is asked to do, read from its command line: the options as a table, the
// pairs that follow them, and the combinations that make sense. Tested without running the
// program (tests/tools/kzmv507-motor/motor_options_test.cpp).
#include <optional>
#include <string>
#include <vector>

#include "motion_files/motion_schedule.h"
#include "motion_files/motor_command_text.h"

namespace kzmv {

// What a motion stopped by Ctrl-C leaves: the pose it had reached, or the start-up pose.
enum class TOnStop { Keep, StartUp };

struct TMotorOptions {
    double WaitSeconds = 0;  // for the window to appear
    double SyncSeconds = 10;
    std::string Display;  // empty: $DISPLAY
    unsigned long WindowId = 0;
    std::string PlayFile, RecordFile;
    std::optional<int> Passes;      // --loop, instead of the motion's own
    std::optional<TSpeed> Speed;    // --speed
    std::optional<TOnStop> OnStop;  // --on-stop; Keep when not given
    bool Sync = false, Get = false, List = false, ListWindows = false, Quiet = false, Help = false;
    bool FromInput = false;            // '-': pairs from standard input
    std::vector<TMotorSetting> Pairs;  // from the command line, in order
};

// The outcome of reading the command line: options, or the message of a bad one (the program
// then says it, and where the help is, and ends with exit code 2).
struct TMotorParse {
    TMotorOptions Options;
    std::string Error;
};

TMotorParse ParseMotorOptions(int argc, char** argv);

extern const char* const MotorUsage;

}  // namespace kzmv
