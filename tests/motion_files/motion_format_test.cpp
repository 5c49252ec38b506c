// Reading motion files: what a good text gives, every fault with its line, column and exact
// message, and texts written back that read the same.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "motion_files/motion_format.h"

namespace kzmv {
namespace {

TEST(MotionText, KeysSettingsAndTheirDefaults) {
    const TMotion motion = ParseMotion(
        "# a comment line\n"
        "\n"
        "rate 25   # steps per second\n"
        "loop 3\n"
        "0      1 0   2 191\r\n"
        "  400  0 0x3c\n"
        "800\n"
        "1200   0 190  1 127 # last\n");
    EXPECT_EQ(motion.StepRate, 25);
    EXPECT_EQ(motion.Passes, 3);
    ASSERT_EQ(motion.Keys.size(), 4u);
    EXPECT_EQ(motion.Keys[0].TimeMs, 0);
    EXPECT_EQ(motion.Keys[0].Settings, (std::vector<TMotorSetting>{{1, 0}, {2, 191}}));
    EXPECT_EQ(motion.Keys[0].Line, 5);
    EXPECT_EQ(motion.Keys[1].Settings, (std::vector<TMotorSetting>{{0, 60}}));
    EXPECT_EQ(motion.Keys[2].TimeMs, 800);
    EXPECT_TRUE(motion.Keys[2].Settings.empty());
    EXPECT_EQ(motion.Keys[3].Settings, (std::vector<TMotorSetting>{{0, 190}, {1, 127}}));
    EXPECT_EQ(motion.Keys[3].Line, 8);
    EXPECT_EQ(motion.PassLengthMs(), 1200);

    const TMotion plain = ParseMotion("500 25 255");
    EXPECT_EQ(plain.StepRate, DefaultStepRate);
    EXPECT_EQ(plain.Passes, 1);
    EXPECT_EQ(ParseMotion("loop forever\n0 3 3").Passes, PlayForever);
    EXPECT_EQ(ParseMotion("rate 1000\nloop 1000000\n86400000 0 0").StepRate, 1000);
}

TEST(MotionText, EveryFaultNamesItsLineAndColumn) {
    struct Case {
        const char* name;
        std::string text;
        int line, column;
        std::string message;
    };
    const Case cases[] = {
        {"empty text", "", 1, 1, "no keys: a key is a line TIME_MS MOTOR SETTING [MOTOR SETTING ...]"},
        {"comments only", "# one\n# two\n", 2, 1, "no keys: a key is a line TIME_MS MOTOR SETTING [MOTOR SETTING ...]"},
        {"word for a time", "0 1 1\n  wave 1 1\n", 2, 3,
         "expected a key (TIME_MS MOTOR SETTING ...), 'rate' or 'loop', got 'wave'"},
        {"negative time", "-5 1 1", 1, 1, "time -5 is outside 0..86400000"},
        {"time past a day", "86400001 1 1", 1, 1, "time 86400001 is outside 0..86400000"},
        {"time not after the previous", "0 1 1\n500 1 2\n500 1 3", 3, 1,
         "time 500 is not after the previous key's 500"},
        {"time going back", "0 1 1\n500 1 2\n  400 1 3", 3, 3, "time 400 is not after the previous key's 500"},
        {"motor word", "0 1 1 x 2", 1, 7, "expected a motor number, got 'x'"},
        {"setting word", "0\n10 1 1.5", 2, 6, "expected a setting, got '1.5'"},
        {"motor without a setting", "0 1 1 2", 1, 7, "motor 2 has no setting after it"},
        {"motor above 25", "0 26 1", 1, 3, "motor 26 is outside 0..25"},
        {"negative motor", "0 -1 1", 1, 3, "motor -1 is outside 0..25"},
        {"setting above 255", "0\t2  256", 1, 6, "setting 256 of motor 2 is outside 0..255"},
        {"negative setting", "0 2 -1", 1, 5, "setting -1 of motor 2 is outside 0..255"},
        {"motor twice in a key", "0 2 1 3 1 0x2 9", 1, 11, "motor 2 is named twice in this key"},
        {"rate without a value", "rate\n0 1 1", 1, 1, "'rate' wants a number of steps per second from 1 to 1000"},
        {"rate zero", "rate 0", 1, 6, "'rate' wants a number of steps per second from 1 to 1000, got '0'"},
        {"rate too high", "rate 1001", 1, 6, "'rate' wants a number of steps per second from 1 to 1000, got '1001'"},
        {"rate as a fraction", "rate 12.5", 1, 6,
         "'rate' wants a number of steps per second from 1 to 1000, got '12.5'"},
        {"rate twice", "rate 10\nrate 20", 2, 1, "'rate' is given twice"},
        {"rate after a key", "0 1 1\nrate 10", 2, 1, "'rate' must come before the first key"},
        {"rate with more after it", "rate 10 20", 1, 9, "unexpected '20' after the value"},
        {"loop zero", "loop 0", 1, 6, "'loop' wants a number of passes from 1 to 1000000, or 'forever', got '0'"},
        {"loop word", "loop always", 1, 6,
         "'loop' wants a number of passes from 1 to 1000000, or 'forever', got 'always'"},
        {"loop too many", "loop 1000001", 1, 6,
         "'loop' wants a number of passes from 1 to 1000000, or 'forever', got '1000001'"},
        {"loop twice", "loop 2\nloop forever", 2, 1, "'loop' is given twice"},
        {"loop after a key", "0 1 1\n\nloop 2", 3, 1, "'loop' must come before the first key"},
        {"directive in capitals is no directive", "RATE 10", 1, 1,
         "expected a key (TIME_MS MOTOR SETTING ...), 'rate' or 'loop', got 'RATE'"},
        {"control byte", std::string("0 1 1\n\x01 2", 9), 2, 1,
         "expected a key (TIME_MS MOTOR SETTING ...), 'rate' or 'loop', got '\\x01'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParseMotion(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EMotionFile& e) {
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_EQ(e.Column(), c.column);
            EXPECT_EQ(e.Message(),
                      "line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": " + c.message);
            EXPECT_STREQ(e.ClassName(), "EMotionFile");
        }
    }
}

TEST(MotionText, WrittenMotionsReadBackEqual) {
    const char* const texts[] = {
        "0 1 0\n",
        "rate 7\nloop forever\n0 0 0 25 255\n10\n86400000 3 3\n",
        "loop 12\n100 5 5\n200 5 6 6 6 7 7\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const TMotion motion = ParseMotion(text);
        const std::string written = FormatMotion(motion, {"recorded", "", "two\nlines"});
        EXPECT_EQ(ParseMotion(written), motion);
        EXPECT_EQ(written.rfind("# recorded\n#\n# two lines\n", 0), 0u) << written;
    }
    TMotion made;
    made.Keys = {{0, {{2, 200}}, 0}, {1500, {{2, 100}, {11, 0}}, 0}};
    EXPECT_EQ(FormatMotion(made), "0       2 200\n1500    2 100 11 0\n");
}

TEST(MotionFiles, ReadFromDiskOrSayWhyNot) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kzmv_motion_format_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path good = folder / "good.motion";
    std::ofstream(good) << "0 12 100\n250 12 150\n";
    EXPECT_EQ(ReadMotionFile(good).Keys.size(), 2u);

    const std::filesystem::path bad = folder / "bad.motion";
    std::ofstream(bad) << "0 12 100\n250 12 350\n";
    try {
        ReadMotionFile(bad);
        ADD_FAILURE() << "no error";
    } catch (const EMotionFile& e) {
        EXPECT_EQ(e.Message(), "line 2, column 8: setting 350 of motor 12 is outside 0..255");
    }

    // What cannot be opened says why ("Cannot open file /tmp" said nothing more).
    struct Unreadable {
        std::filesystem::path file;
        std::string reason;
    };
    const Unreadable unreadable[] = {
        {folder / "missing.motion", std::generic_category().message(ENOENT)},
        {folder, "it is a folder"},
    };
    for (const Unreadable& u : unreadable) {
        SCOPED_TRACE(u.file.string());
        try {
            ReadMotionFile(u.file);
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + u.file.string() + ": " + u.reason);
        }
    }

    const std::filesystem::path huge = folder / "huge.motion";
    {
        std::ofstream out(huge);
        out << "0 1 1\n";
    }
    std::filesystem::resize_file(huge, LargestMotionFile + 1);
    try {
        ReadMotionFile(huge);
        ADD_FAILURE() << "no error";
    } catch (const EMotionFile& e) {
        EXPECT_EQ(e.Message(), "line 1, column 1: the file is larger than 16 MiB");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kzmv
