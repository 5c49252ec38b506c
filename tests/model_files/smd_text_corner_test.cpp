// Corner lines read whole from the text (ReadPlainCorner) against the general way: the fields
// as TSmdFieldList splits them, converted by SmdTextToInteger and SmdTextToReal, and the reals
// against an exact long double conversion.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model_files/smd_text.h"

namespace kzmv {
namespace {

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The line with room after it, as a text in memory has: the reader may load whole blocks.
struct TPaddedLine {
    explicit TPaddedLine(const std::string& line) : bytes(line + "\r\n" + std::string(SmdCornerSlack, 'x')) {}
    std::string_view Line() const { return std::string_view(bytes).substr(0, bytes.find("\r\n")); }
    const char* End() const { return bytes.data() + bytes.size(); }
    std::string bytes;
};

// What the general way reads from a corner line in the one-bone form.
TSmdCorner GeneralCorner(std::string_view line) {
    TSmdFieldList fields;
    fields.Split(line);
    TSmdCorner corner;
    corner.Bone = SmdTextToInteger(fields[0]);
    for (int f = 1; f <= 8; ++f) corner.Values[f - 1] = SmdTextToReal(fields[f]);
    return corner;
}

void ExpectSameCorner(const TSmdCorner& got, const TSmdCorner& expected) {
    EXPECT_EQ(got.Bone, expected.Bone);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(Bits(got.Values[k]), Bits(expected.Values[k])) << "value " << k;
}

TEST(SmdPlainCorner, ReadsTheLinesItTakesAsTheGeneralWay) {
    const std::string lines[] = {
        "  2 -12.3456 4.5678 0.0000 0.5773 -0.5773 0.5774 0.1010 0.9999",
        " 25 -0.0000 +1.5 5. .5 0 -0 123.45678901 0.00000001",
        "7\t1\t2\t3\t4\t5\t6\t7\t8",
        "   0      1.0   2.0    3.0 4.0  5.0 6.0 7.0 8.0   ",
        "-3 1e3 2E-2 1.5e+1 x 1.2.3 -abc 99999999.99999999 123456789.5",
        "+11 1 2 3 4 5 6 7 8 extra",
        "00000012 1 2 3 4 5 6 7 8 one two",
        "1 0.1234567890123456789 12345678901234567890 1 1 1 1 1 1",
        "4 1.5\x7f 2 3 4 5 6 7 \xE9",
        "9 1 2 3 4 5 6 7 8" + std::string(100, ' ') + "9",
    };
    for (const std::string& text : lines) {
        SCOPED_TRACE(text);
        const TPaddedLine line(text);
        TSmdCorner corner;
        ASSERT_TRUE(ReadPlainCorner(line.Line(), line.End(), corner));
        ExpectSameCorner(corner, GeneralCorner(line.Line()));
    }
}

// The reader finds fields from bit masks of 16 characters at a time, gathered in words of 64:
// fields that start, end or run across those boundaries, bodies of exactly 8 characters (the
// most it converts itself) and longer ones (handed to the general converter), a number right at
// the line's end.
TEST(SmdPlainCorner, ReadsFieldsWhereverTheyFall) {
    const std::string lines[] = {
        std::string(13, ' ') + "1 2 3 4 5 6 7 8 9",
        std::string(14, ' ') + "1 2 3 4 5 6 7 8 9",
        std::string(15, ' ') + "1 2 3 4 5 6 7 8 9",
        std::string(60, ' ') + "12 1234.567 -12345.67 8 9 10 11 12 13",
        std::string(62, ' ') + "12 1234.567 -12345.67 8 9 10 11 12 13",
        std::string(63, ' ') + "12 1234.567 -12345.67 8 9 10 11 12 13",
        std::string(64, ' ') + "12 1234.567 -12345.67 8 9 10 11 12 13",
        std::string(120, ' ') + "3 -0.6999 0.7081 0.0931 0.0000 0.0000 1 2 3",
        std::string(127, ' ') + "3 -0.6999 0.7081 0.0931 0.0000 0.0000 1 2 3",
        "5 12345678 1234567. .1234567 -1234.567 +1234.567 12345678. .12345678 1",
        "5 123456789 1234.56789 -0.00000001 99999999 -99999999 00000000.5 0 0",
        "6 1 2 3 4 5 6 7 8.0001",
        "6 1 2 3 4 5 6 7 -.5",
        "6\t1\t2\t3\t4\t5\t6\t7\t8\t",
    };
    for (const std::string& text : lines) {
        SCOPED_TRACE(text);
        const TPaddedLine line(text);
        TSmdCorner corner;
        ASSERT_TRUE(ReadPlainCorner(line.Line(), line.End(), corner));
        ExpectSameCorner(corner, GeneralCorner(line.Line()));
    }
}

// Random corner lines: runs of one to three blanks or tabs between fields (moving them across
// every boundary the reader has), numbers of every short form, and a field now and then that
// is not a plain number at all.
TEST(SmdPlainCorner, AgreesWithTheGeneralWayOnRandomLines) {
    std::mt19937 random(2718);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto blanks = [&] {
        std::string run;
        for (int k = pick(1, 3); k > 0; --k) run += pick(0, 3) == 0 ? '\t' : ' ';
        return run;
    };
    const auto number = [&] {
        if (pick(0, 30) == 0) return std::string(pick(0, 1) == 0 ? "1e3" : "x-1");
        std::string text = pick(0, 2) == 0 ? "-" : (pick(0, 10) == 0 ? "+" : "");
        const int whole = pick(0, 9), fraction = pick(0, 9);
        for (int i = 0; i < whole; ++i) text += char('0' + pick(0, 9));
        if (fraction > 0 || whole == 0 || pick(0, 4) == 0) text += '.';
        for (int i = 0; i < std::max(fraction, whole == 0 ? 1 : 0); ++i) text += char('0' + pick(0, 9));
        return text;
    };
    for (int n = 0; n < 20000; ++n) {
        std::string text = pick(0, 1) == 0 ? blanks() : "";
        text += std::to_string(pick(0, 30));
        for (int f = 0; f < 8; ++f) text += blanks() + number();
        if (pick(0, 1) == 0) text += blanks();
        const TPaddedLine line(text);
        TSmdCorner corner;
        ASSERT_TRUE(ReadPlainCorner(line.Line(), line.End(), corner)) << text;
        SCOPED_TRACE(text);
        ExpectSameCorner(corner, GeneralCorner(line.Line()));
        if (HasFailure()) return;
    }
}

TEST(SmdPlainCorner, LeavesEveryOtherLineToTheGeneralWay) {
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"a comma", "1 2,3 4 5 6 7 8 9 10"},
        {"a double quote", "1 \"2\" 3 4 5 6 7 8 9"},
        {"eight fields", "1 2 3 4 5 6 7 8"},
        {"twelve fields: the linked form", "1 2 3 4 5 6 7 8 9 1 0 1.0"},
        {"bone not an integer", "b 0 0 0 0 0 1 0 0"},
        {"bone with a decimal point", "1.0 0 0 0 0 0 1 0 0"},
        {"bone of nine digits", "123456789 0 0 0 0 0 1 0 0"},
        {"empty", ""},
        {"blanks only", "   \t "},
        {"longer than the reader takes", "1 2 3 4 5 6 7 8 9" + std::string(240, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPaddedLine line(c.line);
        TSmdCorner corner;
        EXPECT_FALSE(ReadPlainCorner(line.Line(), line.End(), corner));
    }
    // Without room after the line (the end of a text), the general way reads it.
    const std::string last = "1 2 3 4 5 6 7 8 9";
    TSmdCorner corner;
    EXPECT_FALSE(ReadPlainCorner(last, last.data() + last.size() + SmdCornerSlack - 1, corner));
}

float ExactFloat(const std::string& text) {
    long double exact = 0.0L;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), exact);
    EXPECT_EQ(result.ec, std::errc()) << text;
    return static_cast<float>(exact);
}

// Reads `values` eight at a time as corner lines and compares each with its exact conversion.
void ExpectExactReals(const std::vector<std::string>& values) {
    for (std::size_t i = 0; i + 8 <= values.size(); i += 8) {
        std::string text = "1";
        for (std::size_t k = 0; k < 8; ++k) text += " " + values[i + k];
        const TPaddedLine line(text);
        TSmdCorner corner;
        ASSERT_TRUE(ReadPlainCorner(line.Line(), line.End(), corner)) << text;
        for (std::size_t k = 0; k < 8; ++k)
            if (Bits(corner.Values[k]) != Bits(ExactFloat(values[i + k]))) FAIL() << values[i + k];
    }
}

TEST(SmdPlainCorner, AgreesOnEveryFourDecimalValueInARange) {
    std::vector<std::string> values;
    char text[32];
    for (int i = -1000000; i <= 1000000; ++i) {
        std::snprintf(text, sizeof text, "%.4f", i / 10000.0);
        values.emplace_back(text);
    }
    ExpectExactReals(values);
}

// Decimals of up to eight digits on either side of the point, right next to points halfway
// between two floats, where a quick conversion could round the other way.
TEST(SmdPlainCorner, AgreesNextToHalfwayPointsBetweenFloats) {
    std::mt19937 random(91);
    std::uniform_real_distribution<float> magnitude(-100000.0f, 100000.0f);
    std::vector<std::string> values;
    char text[64];
    for (int n = 0; n < 40000; ++n) {
        const float f = magnitude(random);
        const double halfway = (static_cast<double>(f) + std::nextafter(f, std::numeric_limits<float>::infinity())) / 2;
        for (const int decimals : {2, 5, 8}) {
            std::snprintf(text, sizeof text, "%.*f", decimals, halfway);
            if (std::string_view(text).find('.') <= 9) values.emplace_back(text);
        }
    }
    ExpectExactReals(values);
}

TEST(SmdPlainCorner, AgreesOnRandomDecimals) {
    std::mt19937_64 random(4242);
    std::uniform_int_distribution<int> count(0, 8);
    std::uniform_int_distribution<int> digit(0, 9);
    std::vector<std::string> values;
    for (int n = 0; n < 200000; ++n) {
        std::string text = n % 3 == 0 ? "-" : "";
        const int whole = count(random), fraction = count(random);
        for (int i = 0; i < whole; ++i) text += char('0' + digit(random));
        if (fraction > 0 || whole == 0) text += '.';
        for (int i = 0; i < std::max(fraction, whole == 0 ? 1 : 0); ++i) text += char('0' + digit(random));
        values.push_back(text);
    }
    ExpectExactReals(values);
}

}  // namespace
}  // namespace kzmv
