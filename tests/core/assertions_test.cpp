// A failed assertion keeps the system's message and says where it failed: the caller's file
// (from the source root), line and function, which the tools print beside the message.
#include <gtest/gtest.h>

#include "core/exceptions.h"

namespace kzmv {
namespace {

void NeedsAPositiveCount(int count) { Assert(count > 0); }

TEST(Assertions, RecordWhereTheyFailed) {
    const int line = __LINE__ - 3;
    try {
        NeedsAPositiveCount(0);
        FAIL() << "no error";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Assertion failure");
        EXPECT_STREQ(e.ClassName(), "EAssertionFailed");
        EXPECT_STREQ(e.Where().File, "tests/core/assertions_test.cpp");
        EXPECT_EQ(e.Where().Line, unsigned(line));
        EXPECT_STREQ(e.Where().Function, "NeedsAPositiveCount");
        EXPECT_EQ(ErrorText(e), "Assertion failure (at " + e.WhereText() + ")");
        EXPECT_EQ(e.WhereText().rfind("tests/core/assertions_test.cpp:" + std::to_string(line) + ", in ", 0), 0u);
    }
    NeedsAPositiveCount(1);
    // Other errors are told by their message alone.
    EXPECT_EQ(ErrorText(EConvertError("'x' is not a valid integer value")), "'x' is not a valid integer value");
}

}  // namespace
}  // namespace kzmv
