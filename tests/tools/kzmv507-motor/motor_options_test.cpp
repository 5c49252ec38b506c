// kzmv507-motor's command line read without running the program: what each option sets, the
// pairs after the options (negative ones included), and the mistakes, with their words.
#include <gtest/gtest.h>

#include "tests/support/arguments.h"
#include "tools/kzmv507-motor/motor_options.h"

namespace kzmv {

// GoogleTest finds a PrintTo in the value's own namespace and uses it in failure messages, so a
// mismatched pair list prints as {motor, setting} pairs rather than raw bytes.
void PrintTo(const TMotorSetting& s, std::ostream* out) { *out << "{" << s.Motor << ", " << s.Setting << "}"; }

namespace {

// The tool's name goes first, as in argv[0], so the parser sees the arguments exactly as main
// would hand them over.
TMotorParse Parse(const std::vector<std::string>& arguments) {
    testing::TArguments line("kzmv507-motor", arguments);
    return ParseMotorOptions(line.Count(), line.Values());
}

TEST(MotorOptions, WhatEachOptionSets) {
    // After the options, "-1" is read as a motor in a pair rather than as an option, and "0x10" is
    // read as hexadecimal: the pairs come out as {2, 200} and {-1, 16}.
    const TMotorParse parsed = Parse({"--wait", "2.5", "--window", "0x1a00003", "--display", ":7", "--sync",
                                      "--sync-timeout", "3", "--quiet", "--get", "2", "200", "-1", "0x10"});
    ASSERT_EQ(parsed.Error, "");
    const TMotorOptions& o = parsed.Options;
    EXPECT_EQ(o.WaitSeconds, 2.5);
    EXPECT_EQ(o.WindowId, 0x1a00003ul);
    EXPECT_EQ(o.Display, ":7");
    EXPECT_TRUE(o.Sync && o.Quiet && o.Get);
    EXPECT_EQ(o.SyncSeconds, 3);
    EXPECT_FALSE(o.FromInput);
    EXPECT_EQ(o.Pairs, (std::vector<TMotorSetting>{{2, 200}, {-1, 16}}));

    const TMotorParse play = Parse({"--play", "wave.motion", "--loop", "forever", "--speed", "0.5"});
    ASSERT_EQ(play.Error, "");
    EXPECT_EQ(play.Options.PlayFile, "wave.motion");
    EXPECT_EQ(play.Options.Passes, PlayForever);
    // The speed is held in thousandths: a factor of 0.5 becomes 500, and 2 becomes 2000.
    EXPECT_EQ(play.Options.Speed, TSpeed{500});
    // With no --on-stop, the stop behaviour stays unset rather than defaulting to either choice.
    EXPECT_EQ(play.Options.OnStop, std::nullopt);
    EXPECT_EQ(Parse({"--play", "m", "--on-stop", "start-up"}).Options.OnStop, TOnStop::StartUp);
    // The "=value" form is accepted too, and --on-stop may come before --play.
    EXPECT_EQ(Parse({"--on-stop=keep", "--play", "m"}).Options.OnStop, TOnStop::Keep);

    EXPECT_TRUE(Parse({"-"}).Options.FromInput);
    // After "--", the "-" still means reading pairs from input.
    EXPECT_TRUE(Parse({"--", "-"}).Options.FromInput);
    EXPECT_TRUE(Parse({"--record", "my.motion"}).Options.RecordFile == "my.motion");
    EXPECT_TRUE(Parse({"--list"}).Options.List);
    EXPECT_TRUE(Parse({"--list-windows"}).Options.ListWindows);
    EXPECT_TRUE(Parse({"-h"}).Options.Help);
    // Help wins even when an unknown option follows it.
    EXPECT_TRUE(Parse({"--help", "--bogus"}).Options.Help);
}

TEST(MotorOptions, MistakesAreNamed) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* error;
    };
    // Some limits shown here: 4294967296 (2^32) is refused rather than wrapped; a negative wait is
    // refused though a negative motor is not; "1e3" is refused as a speed though it equals the
    // limit of 1000; and the '-' for input counts as pairs for --record.
    const Case cases[] = {
        {"nothing", {}, "expected pairs of MOTOR SETTING, or '-'"},
        {"an odd number of values", {"2"}, "expected pairs of MOTOR SETTING, or '-'"},
        {"not a number", {"2", "x"}, "not a pair of whole numbers: '2 x'"},
        {"a number beyond 32 bits", {"2", "4294967296"}, "not a pair of whole numbers: '2 4294967296'"},
        {"an unknown option", {"--bogus", "2", "3"}, "unknown option '--bogus'"},
        {"an option without its value", {"--wait"}, "--wait wants a value"},
        {"a bad wait", {"--wait", "soon", "1", "1"}, "--wait wants a number of seconds, not 'soon'"},
        {"a negative wait", {"--wait", "-1", "1", "1"}, "--wait wants a number of seconds, not '-1'"},
        {"a bad window", {"--window", "0", "1", "1"}, "--window wants a window id, not '0'"},
        {"a bad loop",
         {"--play", "m", "--loop", "0"},
         "--loop wants a number of passes from 1 to 1000000 or 'forever', not '0'"},
        {"a bad speed", {"--play", "m", "--speed", "1e3"}, "--speed wants a factor from 0.001 to 1000, not '1e3'"},
        {"--list with pairs", {"--list", "1", "1"}, "--list takes no pairs"},
        {"--play with pairs", {"--play", "m", "1", "1"}, "--play takes no pairs"},
        {"--record with input", {"--record", "m", "-"}, "--record takes no pairs"},
        {"play and record", {"--play", "m", "--record", "r"}, "--play and --record go one at a time"},
        {"a loop without a motion", {"--loop", "2", "1", "1"}, "--loop, --speed and --on-stop go with --play"},
        {"a stop without a motion", {"--on-stop", "keep", "1", "1"}, "--loop, --speed and --on-stop go with --play"},
        {"a stop of another kind",
         {"--play", "m", "--on-stop", "startup"},
         "--on-stop wants 'start-up' or 'keep', not 'startup'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is compared, so any change of wording fails here.
        EXPECT_EQ(Parse(c.arguments).Error, c.error);
    }
}

}  // namespace
}  // namespace kzmv
