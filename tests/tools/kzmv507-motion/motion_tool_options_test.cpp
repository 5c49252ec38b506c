// kzmv507-motion's command line read without running the program: each command with its file,
// the options of `steps`, and the mistakes, with their words.
#include <gtest/gtest.h>

#include "tests/support/arguments.h"
#include "tools/kzmv507-motion/motion_tool_options.h"

namespace kzmv {
namespace {

// The program name comes first, as main would receive it; the parser returns the options, or an
// error in Error.
TMotionToolParse Parse(const std::vector<std::string>& arguments) {
    testing::TArguments line("kzmv507-motion", arguments);
    return ParseMotionToolOptions(line.Count(), line.Values());
}

TEST(MotionToolOptions, EachCommandWithItsFile) {
    struct Case {
        std::vector<std::string> arguments;
        TMotionCommand command;
        std::string file;
    };
    const Case cases[] = {
        {{"check", "wave.motion"}, TMotionCommand::Check, "wave.motion"},
        {{"info", "a/b.motion"}, TMotionCommand::Info, "a/b.motion"},
        {{"steps", "x"}, TMotionCommand::Steps, "x"},
        {{"mirror", "x"}, TMotionCommand::Mirror, "x"},
        {{"check", "--", "-odd.motion"}, TMotionCommand::Check, "-odd.motion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.file);
        const TMotionToolParse parsed = Parse(c.arguments);
        ASSERT_EQ(parsed.Error, "");
        EXPECT_EQ(parsed.Options.Command, c.command);
        EXPECT_EQ(parsed.Options.File, c.file);
        // Without --loop or --speed, those options stay empty, and Help stays false.
        EXPECT_FALSE(parsed.Options.Passes || parsed.Options.Speed || parsed.Options.Help);
    }
    // Options may come before or after the file, as "--opt value" or "--opt=value". A speed of 0.5
    // is stored as 500 thousandths.
    const TMotionToolParse steps = Parse({"steps", "--loop", "3", "wave.motion", "--speed=0.5"});
    ASSERT_EQ(steps.Error, "");
    EXPECT_EQ(steps.Options.Passes, 3);
    EXPECT_EQ(steps.Options.Speed, TSpeed{500});
    // The word forever maps to PlayForever rather than to a count.
    EXPECT_EQ(Parse({"steps", "m", "--loop=forever"}).Options.Passes, PlayForever);
    EXPECT_TRUE(Parse({"-h"}).Options.Help);
    // --help wins even when an unknown option follows it.
    EXPECT_TRUE(Parse({"check", "--help", "--bogus"}).Options.Help);
}

TEST(MotionToolOptions, MistakesAreNamed) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* error;
    };
    // Error holds only the message; the program adds its name before it and the hint line after
    // it.
    const Case cases[] = {
        {"nothing", {}, "expected a command: check, info, steps or mirror"},
        {"an unknown command", {"play", "m"}, "unknown command 'play': expected check, info, steps or mirror"},
        {"no file", {"info"}, "'info' wants a motion file"},
        {"two files", {"check", "a", "b"}, "unexpected argument 'b'"},
        {"an unknown option", {"check", "m", "--bogus"}, "unknown option '--bogus'"},
        {"an option without its value", {"steps", "m", "--loop"}, "--loop wants a value"},
        {"a bad loop",
         {"steps", "m", "--loop", "0"},
         "--loop wants a number of passes from 1 to 1000000 or 'forever', not '0'"},
        {"a bad speed", {"steps", "m", "--speed=fast"}, "--speed wants a factor from 0.001 to 1000, not 'fast'"},
        {"a loop for another command", {"mirror", "m", "--loop", "2"}, "--loop and --speed go with 'steps'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // --loop and --speed are rejected with any command but steps, even when their values are
        // valid.
        EXPECT_EQ(Parse(c.arguments).Error, c.error);
    }
}

}  // namespace
}  // namespace kzmv
