// smdinfo's command line read without running the program.
#include <gtest/gtest.h>

#include "tests/support/arguments.h"
#include "tools/smdinfo/smdinfo_options.h"

namespace kzmv {
namespace {

// Passes the arguments to ParseSmdInfoOptions as the count and values of a testing::TArguments
// built with the program name "smdinfo", so each test states only the options.
TSmdInfoParse Parse(const std::vector<std::string>& arguments) {
    testing::TArguments line("smdinfo", arguments);
    return ParseSmdInfoOptions(line.Count(), line.Values());
}

// Options and file names may come in any order here; an unknown option and a --write with nothing
// after it each end the parse with an error text.
TEST(SmdInfoOptions, WhatEachOptionSetsAndTheMistakes) {
    const TSmdInfoParse parsed = Parse({"--json", "--write", "out.smd", "a.smd", "b.smd"});
    ASSERT_EQ(parsed.Error, "");
    EXPECT_TRUE(parsed.Options.Json);
    EXPECT_EQ(parsed.Options.WriteTo, "out.smd");
    EXPECT_EQ(parsed.Options.Files, (std::vector<std::string>{"a.smd", "b.smd"}));
    EXPECT_TRUE(Parse({"--help"}).Options.Help);
    EXPECT_EQ(Parse({"--bogus"}).Error, "Unknown option '--bogus'.");
    EXPECT_EQ(Parse({"--write"}).Error, "Missing value after '--write'.");
}

}  // namespace
}  // namespace kzmv
