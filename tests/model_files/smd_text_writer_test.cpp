// The writer's line formats, against hand-worked lines and against printf under "C".
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model_files/smd_text.h"

namespace kzmv {
namespace {

// Formats as printf does into a 1024-byte buffer and returns exactly the characters written. Float
// arguments reach snprintf promoted to double, which holds each float exactly, so the reference
// text is the float's own decimal rounding. The longest line built here, eight values near the
// float maximum at about 45 characters each, fits the buffer.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
    char line[1024];
    const int length = std::snprintf(line, sizeof line, format, args...);
    return std::string(line, static_cast<std::size_t>(length));
}

// Reference for a frame-entry line: the id right-aligned in three columns, with wider ids simply
// running longer, then six values at six decimals and a CRLF ending.
std::string PrintfFrameEntry(int entry, const std::array<float, 6>& v) {
    return Printf("%3d %.6f %.6f %.6f %.6f %.6f %.6f\r\n", entry, v[0], v[1], v[2], v[3], v[4], v[5]);
}

// Reference for a corner line: the same id field, then eight values at four decimals.
std::string PrintfCorner(int nodeId, const std::array<float, 8>& v) {
    return Printf("%3d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f\r\n", nodeId, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                  v[7]);
}

// Each builder call appends one line ending in CRLF; Text returns them all joined.
TEST(SmdTextBuilder, WritesHandWorkedLines) {
    TSmdTextBuilder builder;
    builder.AddLine("version 1");
    // Node lines put the id and the parent id each in a %3d field around the quoted name: -1
    // becomes " -1", while 1234 and -100 need four columns and make the line wider. A name with a
    // space is quoted as it stands.
    builder.AddNodeLine(0, "human02", -1);
    builder.AddNodeLine(26, "neck_tt", 25);
    builder.AddNodeLine(1234, "a b", -100);
    // Time lines write the number with no padding.
    builder.AddTimeLine(0);
    builder.AddTimeLine(12);
    // Six decimals keep -0.000007 and 0.000004 visible, and -0.0f keeps its minus sign as
    // "-0.000000".
    builder.AddFrameEntryLine(3, std::array<float, 6>{70.0f, -0.000007f, 0.000004f, 0.0f, -0.0f, 1.570796f});
    // 0.03125 is exact in binary, a tie at four decimals: printf rounds it to even.
    builder.AddCornerLine(
        25, std::array<float, 8>{1.5f, -0.0f, -0.00001f, 0.00005f, 0.03125f, -1.0f, 1000000.0f, 0.99995f});
    builder.AddLine("");
    // At four decimals -0.00001 and -0.0f both give a signed "-0.0000". The floats stored for
    // 0.00005 and 0.99995 lie just below those decimals, so they round down to 0.0000 and 0.9999.
    // 1000000 keeps every integer digit.
    EXPECT_EQ(builder.Text(),
              "version 1\r\n"
              "  0 \"human02\"  -1\r\n"
              " 26 \"neck_tt\"  25\r\n"
              "1234 \"a b\" -100\r\n"
              "time 0\r\n"
              "time 12\r\n"
              "  3 70.000000 -0.000007 0.000004 0.000000 -0.000000 1.570796\r\n"
              " 25 1.5000 -0.0000 -0.0000 0.0000 0.0312 -1.0000 1000000.0000 0.9999\r\n"
              "\r\n");
}

// Floats of every kind: random bit patterns over the whole range, values near the rounding
// points of four and six decimals, the zeros and values that round to a signed zero.
std::vector<float> ManyFloats() {
    // The hand-picked values come first. They are signed zeros, values whose rounding at four or
    // six decimals gives a negative zero, exact ties, and huge and tiny magnitudes down to the
    // smallest subnormal. 16777217 becomes 16777216 as a float, since 2^24 + 1 is the first
    // integer a float cannot hold.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 -0.00001f,
                                 -0.00004f,
                                 0.00005f,
                                 -0.00005f,
                                 -0.0000004f,
                                 0.0000005f,
                                 1.0f,
                                 -1.0f,
                                 0.5f,
                                 0.03125f,
                                 1e30f,
                                 -1e30f,
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 16777216.0f,
                                 16777217.0f};
    // A fixed seed makes every run draw the same values, so a failing line can be reproduced.
    std::mt19937 random(507);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    // Values up to 40000 come from uniformly random 32-bit patterns, which spread over every
    // exponent rather than evenly over the number line. Patterns that are infinity or NaN are
    // dropped, because non-finite values have their own test.
    while (values.size() < 40000) {
        const float value = std::bit_cast<float>(anyBits(random));
        if (std::isfinite(value)) values.push_back(value);
    }
    // Integers from -2000000 to 2000000, taken as ten-thousandths, span -200 to 200. Adding 0.5
    // before dividing puts each value next to a four-decimal tie; for example, 1234 gives about
    // 0.12345. Its two float neighbours then lie on either side of that tie.
    std::uniform_int_distribution<int> tenThousandths(-2000000, 2000000);
    for (int i = 0; i < 40000; ++i) {
        const float nearTie = (static_cast<float>(tenThousandths(random)) + 0.5f) / 10000.0f;
        values.push_back(nearTie);
        values.push_back(std::nextafter(nearTie, 0.0f));
        values.push_back(std::nextafter(nearTie, 1e9f));
        // A fourth value, the integer divided by a million, has six decimals, so its nearest float
        // lies a hair from a six-decimal rounding point between -2 and 2.
        values.push_back(static_cast<float>(tenThousandths(random)) / 1e6f);
    }
    // The 40000 random-pattern values plus four for each of the 40000 draws give 200000 values.
    return values;
}

TEST(SmdTextBuilder, RealLinesMatchPrintfUnderTheCLocale) {
    // Under "C" the reference printf writes a decimal point; the assertion ends the test if that
    // locale cannot be set.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    const std::vector<float> values = ManyFloats();
    TSmdTextBuilder builder;
    std::string expected;
    // Each step takes eight consecutive values: the first six make a frame-entry line and all
    // eight make a corner line, giving 25000 of each.
    for (std::size_t i = 0; i + 8 <= values.size(); i += 8) {
        // Because i moves in steps of 8, i % 2000 runs 0, 8, ... 1992, so ids run from -2 to 1990.
        // That covers negative, one-, two-, three- and four-digit ids.
        const int id = static_cast<int>(i % 2000) - 2;
        std::array<float, 6> entry;
        std::array<float, 8> corner;
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(i), 6, entry.begin());
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(i), 8, corner.begin());
        builder.AddFrameEntryLine(id, entry);
        builder.AddCornerLine(id, corner);
        expected += PrintfFrameEntry(id, entry);
        expected += PrintfCorner(id, corner);
    }
    // Compare line by line, so that a failure shows the line.
    std::size_t from = 0;
    const std::string& text = builder.Text();
    // Equal lengths are checked first, so a difference in size fails at once rather than inside
    // the line loop.
    ASSERT_EQ(text.size(), expected.size());
    while (from < expected.size()) {
        // Every expected line ends in "\r\n", so find always meets a '\n'. Adding one to its
        // position takes the whole line with its CRLF.
        const std::size_t end = expected.find('\n', from) + 1;
        ASSERT_EQ(text.substr(from, end - from), expected.substr(from, end - from));
        from = end;
    }
}

// As glibc's printf writes them, the sign of a NaN included, on every system (Windows' printf
// drops that sign).
TEST(SmdTextBuilder, NonFiniteValuesAsGlibcPrintfWritesThem) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The line mixes infinities of both signs, a NaN and its negation, and puts 1.0 among them, so
    // the finite value is shown keeping its four decimals.
    const std::array<float, 8> corner = {inf, -inf, nan, -nan, 1.0f, inf, -inf, nan};
    TSmdTextBuilder builder;
    builder.AddCornerLine(1, corner);
    EXPECT_EQ(builder.Text(), "  1 inf -inf nan -nan 1.0000 inf -inf nan\r\n");
}

TEST(SmdTextBuilder, IntegerLinesMatchPrintf) {
    // The ids cross each change of width of a %3d field (9/10, 99/100, 999/1000 and their
    // negatives) and reach the int limits, where the minimum's minus sign must survive.
    const int ids[] = {0,
                       1,
                       -1,
                       9,
                       10,
                       99,
                       100,
                       999,
                       1000,
                       -9,
                       -10,
                       -99,
                       -100,
                       12345,
                       std::numeric_limits<int>::max(),
                       std::numeric_limits<int>::min()};
    for (const int id : ids) {
        SCOPED_TRACE(id);
        TSmdTextBuilder builder;
        // A fresh builder for each id keeps the text to these two lines, and passing the same
        // value as parent checks both %3d fields.
        builder.AddNodeLine(id, "bone", id);
        builder.AddTimeLine(id);
        EXPECT_EQ(builder.Text(), Printf("%3d \"%s\" %3d\r\n", id, "bone", id) + Printf("time %d\r\n", id));
    }
}

// The application takes LC_NUMERIC from the user's environment; model text must not follow it.
TEST(SmdTextBuilder, IgnoresADecimalCommaLocale) {
    // The first of these locales that setlocale accepts is used; each writes a decimal comma.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "nl_NL.UTF-8"};
    const char* chosen = nullptr;
    for (const char* name : names) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed here";
    // Confirms that the chosen locale really uses a comma, so the checks below run under one.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    TSmdTextBuilder builder;
    builder.AddCornerLine(2, std::array<float, 8>{1.5f, -2.25f, 0, 0, 0, 1, 0.5f, 0.25f});
    // Reading also runs in the comma locale: "1.5" must come back as 1.5 rather than stopping at
    // the dot.
    const float read = SmdTextToReal("1.5");
    // "C" is put back before the checks, so the tests that follow in this process run under it.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(builder.Text(), "  2 1.5000 -2.2500 0.0000 0.0000 0.0000 1.0000 0.5000 0.2500\r\n");
    EXPECT_EQ(read, 1.5f);
}

}  // namespace
}  // namespace kzmv
