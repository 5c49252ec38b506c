// The one reader of "MOTOR SETTING" lines: what it takes, and where it says a line is wrong.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "motion_files/motor_command_text.h"

namespace kzmv {

// Lets gtest print a TMotorSetting in failure output as {motor, setting}. It sits in namespace
// kzmv so that argument-dependent lookup finds it next to the type.
void PrintTo(const TMotorSetting& s, std::ostream* out) { *out << "{" << s.Motor << ", " << s.Setting << "}"; }

namespace {

// ParseWholeNumber takes decimal or 0x/0X hexadecimal with at most one leading sign, and the value
// must fit std::int32_t once the sign is applied: '0x80000000' fails while '-0x80000000' gives the
// smallest value. A leading zero does not switch to octal.
TEST(WholeNumbers, DecimalHexadecimalAndSignsWithin32Bits) {
    struct Case {
        const char* name;
        const char* text;
        bool valid;
        std::int32_t value;
    };
    // The smallest value is written as -2147483647 - 1 because 2147483648 on its own is not an int
    // literal.
    const Case cases[] = {
        {"zero", "0", true, 0},
        {"decimal", "200", true, 200},
        {"leading zeros", "0007", true, 7},
        {"negative", "-1", true, -1},
        {"plus sign", "+5", true, 5},
        {"hexadecimal", "0x1F", true, 31},
        {"hexadecimal capital X", "0XfF", true, 255},
        {"negative hexadecimal", "-0x10", true, -16},
        {"largest", "2147483647", true, 2147483647},
        {"smallest", "-2147483648", true, -2147483647 - 1},
        {"largest hexadecimal", "0x7fffffff", true, 2147483647},
        {"smallest hexadecimal", "-0x80000000", true, -2147483647 - 1},
        {"one past the largest", "2147483648", false, 0},
        {"one past the smallest", "-2147483649", false, 0},
        {"hexadecimal past the largest", "0x80000000", false, 0},
        {"far too long", "99999999999999999999999", false, 0},
        {"empty", "", false, 0},
        {"sign alone", "-", false, 0},
        {"two signs", "--1", false, 0},
        {"sign after 0x", "0x-5", false, 0},
        {"0x alone", "0x", false, 0},
        {"hexadecimal digits without 0x", "1f", false, 0},
        {"fraction", "1.5", false, 0},
        {"trailing letter", "12a", false, 0},
        {"blank inside", "1 2", false, 0},
        {"octal is decimal", "010", true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A rejected text must leave the output untouched, so the value starts at a marker and is
        // expected back unchanged whenever c.valid is false.
        std::int32_t value = 12345;
        EXPECT_EQ(ParseWholeNumber(c.text, value), c.valid);
        EXPECT_EQ(value, c.valid ? c.value : 12345);
    }
}

// The one-argument form returns the pairs of one line. Space, tab and carriage return separate
// words, a '#' starts a comment even when it touches a number, and motor numbers and settings are
// not checked against any range.
TEST(MotorCommandLines, PairsCommentsAndBlanks) {
    struct Case {
        const char* name;
        std::string line;
        std::vector<TMotorSetting> settings;
    };
    const Case cases[] = {
        {"one pair", "2 200", {{2, 200}}},
        {"several pairs", "2 200 11 0 16 127", {{2, 200}, {11, 0}, {16, 127}}},
        {"empty line", "", {}},
        {"blanks only", " \t \r", {}},
        {"comment line", "# nothing here 1 2", {}},
        {"comment after pairs", "3 100   # bend", {{3, 100}}},
        {"comment without a blank before it", "3 100#bend", {{3, 100}}},
        {"tabs and a carriage return", "\t5\t6\r", {{5, 6}}},
        {"hexadecimal and negative", "0x10 0xff -1 300", {{16, 255}, {-1, 300}}},
        {"numbers outside the motor range pass", "26 -5 99999 70000", {{26, -5}, {99999, 70000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseMotorCommandLine(c.line), c.settings);
    }
}

// The three-argument form throws EMotorCommandText with the 1-based column where the bad word
// starts: in '2 200 11 y' the 'y' is the tenth character. A motor with no setting is reported at
// the motor's own column. A control byte in the quoted word is shown as an escape, and a word
// longer than 40 characters is cut to 40 followed by '...'.
TEST(MotorCommandLines, FaultsNameTheColumnAndAddNothing) {
    struct Case {
        const char* name;
        std::string line;
        int column;
        std::string message;
    };
    const Case cases[] = {
        {"word for a motor", "x 2", 1, "column 1: expected a motor number, got 'x'"},
        {"word for a setting", "2 200 11 y", 10, "column 10: expected a setting, got 'y'"},
        {"motor without a setting", "2 200 9", 7, "column 7: motor 9 has no setting after it"},
        {"motor alone after blanks", "   7  # seven", 4, "column 4: motor 7 has no setting after it"},
        {"fraction", "2 1.5", 3, "column 3: expected a setting, got '1.5'"},
        {"too large", "4294967296 1", 1, "column 1: expected a motor number, got '4294967296'"},
        {"control byte quoted", std::string("2 a\x01", 4), 3, "column 3: expected a setting, got 'a\\x01'"},
        {"long word cut", "1 " + std::string(50, '9'), 3,
         "column 3: expected a setting, got '" + std::string(40, '9') + "...'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector starts non-empty to show that a failing line neither appends nor removes
        // anything.
        std::vector<TMotorSetting> settings = {{1, 1}};
        std::vector<TTextWord> words;
        try {
            ParseMotorCommandLine(c.line, settings, words);
            ADD_FAILURE() << "no error";
        } catch (const EMotorCommandText& e) {
            EXPECT_EQ(e.Column(), c.column);
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_STREQ(e.ClassName(), "EMotorCommandText");
        }
        // What was there before stays; nothing of the faulty line is added.
        EXPECT_EQ(settings, (std::vector<TMotorSetting>{{1, 1}}));
    }
}

// FormatMotorCommandLine joins the pairs with single spaces. Reading its output back gives the
// same vector, including both std::int32_t extremes, and no pairs give an empty string.
TEST(MotorCommandLines, FormattedPairsReadBack) {
    const std::vector<TMotorSetting> settings = {{0, 0}, {25, 255}, {-1, -2147483647 - 1}, {7, 2147483647}};
    EXPECT_EQ(FormatMotorCommandLine(settings), "0 0 25 255 -1 -2147483648 7 2147483647");
    EXPECT_EQ(ParseMotorCommandLine(FormatMotorCommandLine(settings)), settings);
    EXPECT_EQ(FormatMotorCommandLine({}), "");
}

// The lines of a whole input, as every tool reads them: what the reader hands out, line by
// line, up to its first fault, and the fault's words.
struct TReading {
    // The pairs of each line that Next handed out, in order.
    std::vector<std::vector<TMotorSetting>> Lines;
    // The ECommandInput message, or empty when the input ended without a fault.
    std::string Fault;
};

// Next returns false at the end of input. A thrown ECommandInput also ends the loop, so Lines
// keeps what came before the fault. The same pairs vector is passed on every call and copied into
// Lines after each success.
TReading ReadAll(std::istream& input) {
    TReading reading;
    TCommandTextReader reader(input);
    std::vector<TMotorSetting> pairs;
    try {
        while (reader.Next(pairs)) reading.Lines.push_back(pairs);
    } catch (const ECommandInput& e) {
        reading.Fault = e.Message();
    }
    return reading;
}

TEST(CommandTextReader, ReadsWhatEveryToolWrites) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<TMotorSetting>> lines;
        std::string fault;
    };
    const Case cases[] = {
        {"pairs, a comment, hexadecimal, several pairs a line",
         "2 200 # note\n0x10 127\n\n2 200 11 0\r\n",
         {{{2, 200}}, {{16, 127}}, {{2, 200}, {11, 0}}},
         ""},
        {"kzmv507-motor --get",
         "# window 0x200001: 42 motor messages handled\n0 127          # right forearm\n# 3 not set   # upper "
         "body\n",
         {{{0, 127}}},
         ""},
        {"a pose the panel saves",
         "# kzmv507 pose: MOTOR SETTING per line (kzmv507-motor - sends it)\n0 127   # right forearm\n1 0     # "
         "right upper arm\n",
         {{{0, 127}}, {{1, 0}}},
         ""},
        {"a last line without its end", "5 5\n6 6", {{{5, 5}}, {{6, 6}}}, ""},
        {"the lines before a fault are handed out",
         "3 100\n2 200 9\n4 1\n",
         {{{3, 100}}},
         "line 2, column 7: motor 9 has no setting after it"},
        {"a line of the longest length", std::string(4093, ' ') + "1 1", {{{1, 1}}}, ""},
        {"a longer line", "1 1\n" + std::string(4094, ' ') + "1 1\n", {{{1, 1}}}, "line 2: longer than 4096 bytes"},
        {"no line end at all, as from /dev/zero", std::string(1 << 20, '\0'), {}, "line 1: longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream input(c.text);
        const TReading reading = ReadAll(input);
        EXPECT_EQ(reading.Lines, c.lines);
        EXPECT_EQ(reading.Fault, c.fault);
    }
}

// A read that fails (a folder given as the input, a device error) was taken for the end. The
// C++ library's file buffers report it as this one does.
class TFailingBuffer : public std::streambuf {
protected:
    int_type underflow() override {
        if (!served_) {
            served_ = true;
            setg(text_, text_, text_ + 4);
            return traits_type::to_int_type(text_[0]);
        }
        throw std::ios_base::failure("reading the file", std::make_error_code(std::errc::io_error));
    }

private:
    char text_[4] = {'1', ' ', '1', '\n'};
    bool served_ = false;
};

TEST(CommandTextReader, AFailedReadIsAFaultNotTheEnd) {
    TFailingBuffer buffer;
    std::istream input(&buffer);
    const TReading reading = ReadAll(input);
    EXPECT_EQ(reading.Lines, (std::vector<std::vector<TMotorSetting>>{{{1, 1}}}));
    EXPECT_EQ(reading.Fault,
              "line 2: the input could not be read (" + std::make_error_code(std::errc::io_error).message() + ")");
}

}  // namespace
}  // namespace kzmv
