// kzmv507-bridge's command line read without running the program.
#include <gtest/gtest.h>

#include "tests/support/arguments.h"
#include "tools/kzmv507-bridge/bridge_options.h"

namespace kzmv {
namespace {

// Puts kzmv507-bridge before the given arguments and parses them through TArguments' count and
// values, without starting the bridge.
TBridgeParse Parse(const std::vector<std::string>& arguments) {
    testing::TArguments line("kzmv507-bridge", arguments);
    return ParseBridgeOptions(line.Count(), line.Values());
}

TEST(BridgeOptions, DefaultsAndWhatEachOptionSets) {
    // With no arguments there is no error, and each setting keeps its default.
    const TBridgeParse defaults = Parse({});
    ASSERT_EQ(defaults.Error, "");
    EXPECT_EQ(defaults.Options.Bridge.Listen.Text(), "127.0.0.1:15507");
    EXPECT_EQ(defaults.Options.Bridge.MostClients, DefaultMostClients);
    EXPECT_EQ(defaults.Options.Bridge.Limits.IdleTimeout, std::chrono::seconds(60));

    // A bracketed IPv6 address with port 0 is kept as written, and an idle timeout of 0 is inside
    // the allowed range.
    const TBridgeParse given =
        Parse({"--listen", "[::1]:0", "--max-clients", "3", "--idle-timeout", "0", "--display", ":9"});
    ASSERT_EQ(given.Error, "");
    EXPECT_EQ(given.Options.Bridge.Listen.Text(), "[::1]:0");
    EXPECT_EQ(given.Options.Bridge.MostClients, 3);
    EXPECT_EQ(given.Options.Bridge.Limits.IdleTimeout, std::chrono::seconds(0));
    EXPECT_EQ(given.Options.Display, ":9");
    EXPECT_TRUE(Parse({"-h"}).Options.Help);
}

TEST(BridgeOptions, MistakesAreNamed) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* error;
    };
    // Each error names the option and quotes the rejected value. The bounds are 1 to 1000 clients
    // and 0 to 86400 seconds, so 0 clients and 86401 seconds fall just outside them.
    const Case cases[] = {
        {"an unknown option", {"--bogus"}, "unknown option '--bogus'"},
        {"an option without its value", {"--listen"}, "--listen wants a value"},
        {"an argument", {"now"}, "unexpected argument 'now'"},
        {"no clients", {"--max-clients", "0"}, "--max-clients wants a number from 1 to 1000, not '0'"},
        {"a negative idle time",
         {"--idle-timeout", "-1"},
         "--idle-timeout wants a number of seconds from 0 to 86400, not '-1'"},
        {"an idle time beyond a day",
         {"--idle-timeout", "86401"},
         "--idle-timeout wants a number of seconds from 0 to 86400, not '86401'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.arguments).Error, c.error);
    }
    // This checks only that some error is reported, not its wording.
    EXPECT_NE(Parse({"--listen", "15507"}).Error, "") << "an address without its port";
}

}  // namespace
}  // namespace kzmv
