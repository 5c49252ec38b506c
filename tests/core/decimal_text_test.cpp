// Decimal text to long double: exact (one rounding, to the nearest), and strict about its form.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "core/decimal_text.h"

namespace kzmv {
namespace {

// The long double's own bytes: sign, exponent and the whole 64-bit significand.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(DecimalToLongDouble, GivesTheNearestLongDouble) {
    struct Case {
        const char* name;
        const char* text;
        long double expected;  // worked out exactly, written in hexadecimal
    };
    const Case cases[] = {
        // Through double first, this one would land on the point halfway between two floats.
        {"sixteen digits", "8.213562393188477e+01", 0xa.445708000000277p+3L},
        {"one tenth", "0.1", 0xc.ccccccccccccccdp-7L},
        {"negative, exact", "-2.5", -0xap-2L},
        {"thirty digits", "123456789012345678901234567890", 0xc.77487fb61b9f077p+93L},
        {"beyond double's range", "1e4000", 0xd.1ba8323fe558c61p+13284L},
        {"capital E, signed exponent", "25E-1", 0xap-2L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long double value = 0.0L;
        ASSERT_TRUE(DecimalToLongDouble(c.text, value));
        EXPECT_TRUE(SameBits(value, c.expected)) << value;
    }
}

TEST(DecimalToLongDouble, RefusesOtherTextAndLeavesTheValue) {
    for (const char* text : {"", "+1", " 1", "1 ", "1.5x", "abc", "1e", "--1", "1,5", "1e5000"}) {
        SCOPED_TRACE(text);
        long double value = 7.0L;
        EXPECT_FALSE(DecimalToLongDouble(text, value));
        EXPECT_EQ(value, 7.0L);
    }
}

}  // namespace
}  // namespace kzmv
