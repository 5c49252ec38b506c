// The locale-free real and integer converters of SMD text.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "core/decimal_text.h"
#include "core/exceptions.h"
#include "model_files/smd_text.h"

namespace kzmv {
namespace {

// Bit patterns, so that 0 and negative zero differ and an infinity compares equal.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Used both as the expected result for overflowing text and as the target of nextafter, to step to
// the next float upwards.
constexpr float Infinity = std::numeric_limits<float>::infinity();

// A comma works as a decimal separator, and trailing spaces are accepted. Values beyond the float
// range become a signed infinity, and values below it become a signed zero, for example "-1e-50"
// gives -0.0f.
TEST(SmdTextToReal, ReadsGoodForms) {
    struct Case {
        const char* name;
        const char* field;
        float expected;
    };
    const Case cases[] = {
        {"integer", "7", 7.0f},
        {"minus", "-2.5", -2.5f},
        {"plus", "+3.25", 3.25f},
        {"four decimals", "12.3456", 12.3456f},
        {"six decimals", "1.570796", 1.570796f},
        {"small", "-0.000007", -0.000007f},
        {"no integer digits", ".5", 0.5f},
        {"no fraction digits", "5.", 5.0f},
        {"comma separator", "1,25", 1.25f},
        {"leading zeros", "0012.5000", 12.5f},
        {"exponent", "1e3", 1000.0f},
        {"capital exponent", "1E3", 1000.0f},
        {"negative exponent", "2.5e-2", 0.025f},
        {"exponent with plus", "1.5e+2", 150.0f},
        {"exponent with leading zeros", "1e007", 1e7f},
        {"trailing blanks", "12.5   ", 12.5f},
        {"one tenth", "0.1", 0.1f},
        {"twenty digits", "100000000000000000000", 1e20f},
        {"thirty digits and exponent", "123456789012345678901234567890e-20", 1234567890.123456789f},
        {"largest float", "3.40282346638528859811704183484516925440e+38",
         3.40282346638528859811704183484516925440e+38f},
        {"beyond the float range", "1e39", Infinity},
        {"negative beyond the float range", "-1e39", -Infinity},
        {"smallest subnormal", "1.4e-45", 1.4e-45f},
        {"below the float range", "1e-50", 0.0f},
        {"negative below the float range", "-1e-50", -0.0f},
        {"negative zero", "-0.0000", -0.0f},
        {"plain negative zero", "-0", -0.0f},
        {"positive zero", "+0.0", 0.0f},
        {"zero with huge exponent", "0e99999", 0.0f},
        // 1 + 2^-24 lies halfway between two floats. The text is above it by 1e-25, which the
        // long double step drops, so the tie then goes to the even float 1 (a direct
        // conversion to float would give the float above).
        {"rounded once to long double, then to float", "1.0000000596046447753906251", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bit patterns are compared, so 0.0f and -0.0f count as different results.
        EXPECT_EQ(Bits(SmdTextToReal(c.field)), Bits(c.expected))
            << SmdTextToReal(c.field) << " instead of " << c.expected;
    }
}

// Malformed text reads as +0.0f rather than throwing, even with a leading minus as in "-abc".
// Trailing spaces are accepted but a trailing tab is not. "1e5000" overflows long double and reads
// as zero, unlike "1e39", which gives infinity.
TEST(SmdTextToReal, BadFormsReadAsZero) {
    struct Case {
        const char* name;
        const char* field;
    };
    const Case cases[] = {
        {"empty", ""},
        {"blanks only", "   "},
        {"letters", "abc"},
        {"sign only", "-"},
        {"separator only", "."},
        {"sign and separator", "-."},
        {"leading blank", " 1"},
        {"blank inside", "1 2"},
        {"tab at the end", "1\t"},
        {"two separators", "1.2.3"},
        {"point and comma", "1.2,3"},
        {"minus not first", "1-2"},
        {"plus not first", "1+"},
        {"two signs", "+-1"},
        {"two minus signs", "--1"},
        {"exponent without digits", "1e"},
        {"exponent with sign only", "1e+"},
        {"exponent without mantissa", "e5"},
        {"separator in exponent", "1e5.0"},
        {"hexadecimal", "0x10"},
        {"suffix", "1.5f"},
        {"infinity word", "inf"},
        {"nan word", "nan"},
        {"minus before bad text", "-abc"},
        {"many digits then junk", "1234567890123456789012345x"},
        {"beyond the long double range", "1e5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bits(SmdTextToReal(c.field)), Bits(0.0f)) << SmdTextToReal(c.field);
    }
}

// The converter's fast path must give the float of the long double nearest to the decimal,
// like an exact conversion (DecimalToLongDouble).
TEST(SmdTextToReal, AgreesWithAnExactLongDoubleConversion) {
    // Each text has 1 to 19 digits, with the point at any position 0 to digits. When the point
    // equals digits no separator is written, so the text is an integer. Odd n are negative, and
    // every third n gets an exponent from -45 to 45.
    std::mt19937_64 random(20240507);
    std::uniform_int_distribution<int> digitCount(1, 19);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-45, 45);
    for (int n = 0; n < 20000; ++n) {
        std::string text = (n % 2 != 0) ? "-" : "";
        const int digits = digitCount(random);
        const int point = std::uniform_int_distribution<int>(0, digits)(random);
        for (int i = 0; i < digits; ++i) {
            if (i == point) text += '.';
            text += static_cast<char>('0' + digit(random));
        }
        if (n % 3 == 0) text += "e" + std::to_string(exponent(random));

        long double exact = 0.0L;
        // The reference converter must accept every generated text; otherwise the comparison below
        // would be meaningless.
        ASSERT_TRUE(DecimalToLongDouble(text, exact)) << text;
        SCOPED_TRACE(text);
        EXPECT_EQ(Bits(SmdTextToReal(text)), Bits(static_cast<float>(exact)));
    }
}

// The float of the long double nearest to `text`, by an exact conversion.
float ExactFloat(const std::string& text) {
    // Rounds twice, first to long double and then to float, which is the order the converter is
    // expected to follow, as the 1e-25 case above shows.
    long double exact = 0.0L;
    EXPECT_TRUE(DecimalToLongDouble(text, exact)) << text;
    return static_cast<float>(exact);
}

// Decimals right at and next to the points halfway between two floats are where a quick
// double conversion could round differently from the long double one.
TEST(SmdTextToReal, AgreesNextToHalfwayPointsBetweenFloats) {
    std::mt19937 random(77);
    std::uniform_real_distribution<float> magnitude(-1000.0f, 1000.0f);
    char text[64];
    for (int n = 0; n < 20000; ++n) {
        const float f = magnitude(random);
        // A float has a 24-bit significand, so the midpoint of two neighbouring floats needs 25
        // bits and fits exactly in a double's 53.
        const double halfway = (static_cast<double>(f) + std::nextafter(f, Infinity)) / 2;  // exact
        for (const int digits : {9, 12, 15, 16, 17, 19}) {
            // "%.*e" with digits - 1 prints `digits` significant digits, for example 9 digits as
            // "%.8e". Short forms land on either side of the midpoint, and 17 or more digits come
            // very close to it.
            std::snprintf(text, sizeof text, "%.*e", digits - 1, halfway);
            SCOPED_TRACE(text);
            ASSERT_EQ(Bits(SmdTextToReal(text)), Bits(ExactFloat(text)));
        }
    }
}

// Every field the figure's model could hold: four decimals over a range of values.
TEST(SmdTextToReal, AgreesOnEveryFourDecimalValueInARange) {
    char text[32];
    for (int i = -1000000; i <= 1000000; ++i) {
        // i / 10000.0 runs from -100 to 100 in steps of 0.0001, printed with four decimals, which
        // gives 2,000,001 texts.
        std::snprintf(text, sizeof text, "%.4f", i / 10000.0);
        const float quick = SmdTextToReal(text);
        if (Bits(quick) != Bits(ExactFloat(text))) FAIL() << text;
    }
}

// The whole int range is accepted, a leading '+' is allowed, and "-0" reads as 0.
TEST(SmdTextToInteger, ReadsDecimalIntegers) {
    struct Case {
        const char* name;
        const char* field;
        int expected;
    };
    const Case cases[] = {
        {"zero", "0", 0},
        {"bone number", "25", 25},
        {"top level parent", "-1", -1},
        {"plus sign", "+12", 12},
        {"leading zeros", "007", 7},
        {"negative zero", "-0", 0},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SmdTextToInteger(c.field), c.expected);
    }
}

// Every rejected field throws EConvertError, and the message quotes the field exactly. Even one
// step past the int range, as in "2147483648", is rejected.
TEST(SmdTextToInteger, OtherTextIsAConvertError) {
    struct Case {
        const char* name;
        const char* field;
    };
    const Case cases[] = {
        {"empty", ""},
        {"blank", " "},
        {"trailing blank", "1 "},
        {"leading blank", " 1"},
        {"sign only", "-"},
        {"plus only", "+"},
        {"real", "1.0"},
        {"exponent", "1e3"},
        {"letters", "abc"},
        {"hexadecimal", "0x10"},
        {"dollar hexadecimal", "$10"},
        {"sign at the end", "1-"},
        {"two signs", "--1"},
        {"just above the range", "2147483648"},
        {"just below the range", "-2147483649"},
        {"far beyond the range", "99999999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)SmdTextToInteger(c.field);
            // ADD_FAILURE lets the loop go on to the remaining cases, whereas FAIL would return
            // from the test.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), "'" + std::string(c.field) + "' is not a valid integer value");
        }
    }
}

TEST(SmdTextToInteger, MessageNamesTheField) {
    try {
        (void)SmdTextToInteger("1.5");
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        // what() carries the same text as Message(), and ClassName() gives the exception's type
        // name.
        EXPECT_STREQ(error.what(), "'1.5' is not a valid integer value");
        EXPECT_STREQ(error.ClassName(), "EConvertError");
    }
}

}  // namespace
}  // namespace kzmv
