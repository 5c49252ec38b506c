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
    // Comments, blank lines, leading spaces, CRLF endings and trailing comments are all accepted.
    // Settings may be hexadecimal, so 0x3c gives 60, and a key may set no motors.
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
    // One pass lasts until the last key, here 1200 ms.
    EXPECT_EQ(motion.PassLengthMs(), 1200);

    // With no rate or loop the defaults apply; motor 25 and setting 255 are the largest accepted.
    const TMotion plain = ParseMotion("500 25 255");
    EXPECT_EQ(plain.StepRate, DefaultStepRate);
    EXPECT_EQ(plain.Passes, 1);
    EXPECT_EQ(ParseMotion("loop forever\n0 3 3").Passes, PlayForever);
    // The largest rate, loop count and time are all accepted together.
    EXPECT_EQ(ParseMotion("rate 1000\nloop 1000000\n86400000 0 0").StepRate, 1000);
}

TEST(MotionText, EveryFaultNamesItsLineAndColumn) {
    struct Case {
        const char* name;
        std::string text;
        int line, column;
        std::string message;
    };
    // Columns count characters from 1 with a tab as one, so in "0\t2  256" the setting starts at
    // column 6. A fault points at its token: a bad time at the time, and a repeated motor at its
    // second mention, where 0x2 counts as motor 2. A missing value points at the directive itself.
    // A text without keys is reported on its last line of text. Directive and ease names must be
    // lower case, a control byte is shown escaped, and a pose name over 40 characters is cut to 40
    // plus "...".
    const Case cases[] = {
        {"empty text", "", 1, 1, "no keys: a key is a line TIME_MS MOTOR SETTING [MOTOR SETTING ...]"},
        {"comments only", "# one\n# two\n", 2, 1, "no keys: a key is a line TIME_MS MOTOR SETTING [MOTOR SETTING ...]"},
        {"word for a time", "0 1 1\n  wave 1 1\n", 2, 3,
         "expected a key (TIME_MS MOTOR SETTING ...), 'rate', 'loop', 'ease', 'pose' or 'poses', got 'wave'"},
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
         "expected a key (TIME_MS MOTOR SETTING ...), 'rate', 'loop', 'ease', 'pose' or 'poses', got 'RATE'"},
        {"control byte", std::string("0 1 1\n\x01 2", 9), 2, 1,
         "expected a key (TIME_MS MOTOR SETTING ...), 'rate', 'loop', 'ease', 'pose' or 'poses', got '\\x01'"},
        {"ease without a name", "ease\n0 1 1", 1, 1, "'ease' wants linear, in, out or in-out"},
        {"ease of another name", "0 1 1\nease slow", 2, 6, "'ease' wants linear, in, out or in-out, got 'slow'"},
        {"ease in capitals", "ease IN", 1, 6, "'ease' wants linear, in, out or in-out, got 'IN'"},
        {"ease with more after it", "ease in out", 1, 9, "unexpected 'out' after the value"},
        {"pose without a name", "pose", 1, 1, "'pose' wants a name and MOTOR SETTING pairs"},
        {"pose name of digits", "pose 12 1 1", 1, 6,
         "a pose name starts with a letter and holds letters, digits, '-' and '_' (at most 40), got '12'"},
        {"pose name with a dot", "pose a.b 1 1", 1, 6,
         "a pose name starts with a letter and holds letters, digits, '-' and '_' (at most 40), got 'a.b'"},
        {"pose name too long", "pose " + std::string(41, 'a') + " 1 1", 1, 6,
         "a pose name starts with a letter and holds letters, digits, '-' and '_' (at most 40), got '" +
             std::string(40, 'a') + "...'"},
        {"pose without pairs", "pose up", 1, 6, "pose 'up' sets no motors"},
        {"pose defined twice", "pose up 1 1\n0 1 1\npose up 2 2", 3, 6, "pose 'up' is defined twice"},
        {"pose with a setting out of range", "pose up 1 256", 1, 11, "setting 256 of motor 1 is outside 0..255"},
        {"pose naming a motor twice", "pose up 1 1 1 2", 1, 13, "motor 1 is named twice in this pose"},
        {"pose without a setting", "pose up 1", 1, 9, "motor 1 has no setting after it"},
        {"a key from a pose not defined", "0 @up 1 1", 1, 3,
         "no pose named 'up' before this key (define it with 'pose NAME ...' or read it with 'poses FILE')"},
        {"a key from a pose defined after it", "0 @up\npose up 1 1", 1, 3,
         "no pose named 'up' before this key (define it with 'pose NAME ...' or read it with 'poses FILE')"},
        {"a pose name further on in a key", "pose up 1 1\n0 2 2 @up", 2, 7, "expected a motor number, got '@up'"},
        {"a key naming a motor twice after its pose", "pose up 1 1\n0 @up 2 2 2 3", 2, 11,
         "motor 2 is named twice in this key"},
        {"pose files from a text of no file", "poses poses.txt\n0 1 1", 1, 7,
         "'poses' reads files beside a motion file, and this motion comes from no file"},
        {"poses without a file", "poses", 1, 1, "'poses' wants the name of a pose file"},
        {"poses of two files", "poses a b", 1, 9, "unexpected 'b' after the file"},
    };
    // A key may start from a pose only in the word right after its time, and only from a pose
    // defined above it. 'poses' is refused here because a text given to ParseMotion has no file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParseMotion(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EMotionFile& e) {
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_EQ(e.Column(), c.column);
            // Message() puts the position ahead of the text as "line L, column C: ", while Line()
            // and Column() give it as numbers.
            EXPECT_EQ(e.Message(),
                      "line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": " + c.message);
            EXPECT_STREQ(e.ClassName(), "EMotionFile");
        }
    }
}

TEST(MotionText, EaseLinesSetHowTheMovesIntoTheKeysAfterThemRun) {
    // Keys before any ease line are linear, and "ease in-out" covers the keys at 200 and 300. Of
    // "ease out" and "ease in", both before 400, the later wins. The final "ease linear" has no
    // key after it.
    const TMotion motion = ParseMotion(
        "0 1 0\n"
        "100 1 10\n"
        "ease in-out   # from here\n"
        "200 1 20\n"
        "300 1 30\n"
        "ease out\n"
        "ease in\n"
        "400 1 40\n"
        "ease linear\n");
    ASSERT_EQ(motion.Keys.size(), 5u);
    const TEase expected[] = {TEase::Linear, TEase::Linear, TEase::InOut, TEase::InOut, TEase::In};
    for (std::size_t i = 0; i < motion.Keys.size(); ++i) EXPECT_EQ(motion.Keys[i].Ease, expected[i]) << i;
    // Every ease's name parses back to that same ease.
    for (const TEase ease : Eases) {
        TEase read = TEase::Linear;
        EXPECT_TRUE(ParseEaseName(EaseName(ease), read));
        EXPECT_EQ(read, ease);
    }
}

TEST(MotionText, KeysStartFromNamedPoses) {
    // A key's @name takes the pose's settings. Pairs after it either replace a motor already
    // there, in place, or are appended: "@arms-up 9 0 0 50" gives 1 200, 9 0 and 0 50. Pose names
    // may hold capitals, '-' and '_'.
    const TMotion motion = ParseMotion(
        "pose arms-up 1 200 9 200   # both arms\n"
        "pose Head_1 11 40\n"
        "0     @arms-up\n"
        "100   @arms-up 9 0 0 50    # the left arm out again, the right forearm forward\n"
        "200   @Head_1\n"
        "300   12 90\n");
    ASSERT_EQ(motion.Poses.size(), 2u);
    EXPECT_EQ(motion.Poses[0], (TNamedPose{"arms-up", {{1, 200}, {9, 200}}}));
    EXPECT_EQ(motion.FindPose("Head_1")->Settings, (std::vector<TMotorSetting>{{11, 40}}));
    EXPECT_EQ(motion.FindPose("head_1"), nullptr) << "names are told apart by case";
    ASSERT_EQ(motion.Keys.size(), 4u);
    EXPECT_EQ(motion.Keys[0].Settings, (std::vector<TMotorSetting>{{1, 200}, {9, 200}}));
    EXPECT_EQ(motion.Keys[0].PoseName, "arms-up");
    EXPECT_EQ(motion.Keys[1].Settings, (std::vector<TMotorSetting>{{1, 200}, {9, 0}, {0, 50}}));
    EXPECT_EQ(motion.Keys[2].Settings, (std::vector<TMotorSetting>{{11, 40}}));
    // A key that names no pose has an empty PoseName.
    EXPECT_EQ(motion.Keys[3].PoseName, "");
    // Written out, the keys carry their settings and read back the same.
    EXPECT_EQ(ParseMotion(FormatMotion(motion)), motion);
}

TEST(MotionText, WrittenMotionsReadBackEqual) {
    // The texts cover the limits of motor, setting and time, a key with no settings, every ease,
    // and changes of ease between keys.
    const char* const texts[] = {
        "0 1 0\n",
        "rate 7\nloop forever\n0 0 0 25 255\n10\n86400000 3 3\n",
        "loop 12\n100 5 5\n200 5 6 6 6 7 7\n",
        "ease in\n0 1 1\nease out\n10 1 2\n20 1 3\nease linear\n30 1 4\nease in-out\n40 1 5\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const TMotion motion = ParseMotion(text);
        // Each header line becomes a comment starting "# ". An empty one is a bare "#", and a line
        // holding a newline becomes one comment with a space in its place.
        const std::string written = FormatMotion(motion, {"recorded", "", "two\nlines"});
        EXPECT_EQ(ParseMotion(written), motion);
        // rfind from position 0 finds the header only when the text starts with it.
        EXPECT_EQ(written.rfind("# recorded\n#\n# two lines\n", 0), 0u) << written;
    }
    TMotion made;
    made.Keys = {{0, {{2, 200}}, 0}, {1500, {{2, 100}, {11, 0}}, 0}};
    // made sets only its keys, and its text holds only key lines, each time padded to eight
    // columns.
    EXPECT_EQ(FormatMotion(made), "0       2 200\n1500    2 100 11 0\n");
}

TEST(MotionFiles, ReadFromDiskOrSayWhyNot) {
    // The process id in the folder name keeps runs of the test in parallel apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kzmv_motion_format_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path good = folder / "good.motion";
    // The temporary stream is destroyed, and so flushed and closed, at the end of the statement,
    // before the file is read.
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
        // The stream closes at the end of this block, so its line is on disk before the file is
        // stretched.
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

// A motion's folder with a pose file beside it, one below it and one outside it:
//
//   <root>/outside.txt            pose file outside the motion's folder
//   <root>/motions/poses.txt      pose file beside the motion
//   <root>/motions/more/arms.txt  pose file below it
//   <root>/motions/link.txt       a link to ../outside.txt
TEST(MotionFiles, PoseFilesAreReadFromTheMotionsFolderOnly) {
    // The root is cleared first in case an earlier run with the same process id left files behind.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kzmv_pose_files_test_" + std::to_string(::getpid()));
    const std::filesystem::path folder = root / "motions";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(folder / "more");
    std::ofstream(root / "outside.txt") << "pose outside 1 1\n";
    std::ofstream(folder / "poses.txt") << "# poses\npose up 1 200  # arm up\n\npose down 1 127\n";
    std::ofstream(folder / "more" / "arms.txt") << "pose bow 3 200\n";
    std::ofstream(folder / "bad.txt") << "pose fine 1 1\npose broken 1 999\n";
    std::ofstream(folder / "key.txt") << "0 1 1\n";
    // Windows lets only some users make links (Wine none): the link's case runs where one is made.
    std::error_code noLink;
    // The error_code overload reports failure in noLink instead of throwing, and the link case
    // below is skipped when noLink is set.
    std::filesystem::create_symlink(root / "outside.txt", folder / "link.txt", noLink);
    // read rewrites m.motion and reads it from disk, so its 'poses' lines resolve against the
    // folder it lies in.
    const auto read = [&](const std::string& text) {
        std::ofstream(folder / "m.motion") << text;
        return ReadMotionFile(folder / "m.motion");
    };

    // Pose files add their poses in the order read: up and down from poses.txt, then bow third.
    const TMotion motion = read("poses poses.txt\nposes more/arms.txt\n0 @up\n500 @bow 1 127");
    ASSERT_EQ(motion.Poses.size(), 3u);
    EXPECT_EQ(motion.Poses[2], (TNamedPose{"bow", {{3, 200}}}));
    ASSERT_EQ(motion.Keys.size(), 2u);
    EXPECT_EQ(motion.Keys[0].Settings, (std::vector<TMotorSetting>{{1, 200}}));
    // A relative path of the motion finds its poses from where the program runs.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(root);
    EXPECT_EQ(ReadMotionFile("motions/m.motion"), motion);
    std::filesystem::current_path(folder);
    EXPECT_EQ(ReadMotionFile("m.motion"), motion);
    // The working folder is restored so later tests run where they started.
    std::filesystem::current_path(before);

    struct Case {
        const char* name;
        std::string file;
        std::string message;
    };
    // A path is refused if it is absolute, names a drive or share, or has a '..' part, even
    // more/../poses.txt, which stays inside. '\\' counts as a separator too, and a link counts by
    // where it points. Faults inside a pose file carry that file's own line and column after its
    // name.
    const Case cases[] = {
        {"an absolute path", (root / "outside.txt").string(),
         "'poses' reads a file in the motion's own folder, not " + QuoteWord((root / "outside.txt").string())},
        {"the folder above", "../outside.txt",
         "'poses' reads a file in the motion's own folder: '../outside.txt' leads out of it"},
        {"down and up out of it", "more/../../outside.txt",
         "'poses' reads a file in the motion's own folder: 'more/../../outside.txt' leads out of it"},
        {"down and up inside it", "more/../poses.txt",
         "'poses' reads a file in the motion's own folder: 'more/../poses.txt' leads out of it"},
        {"the other system's separator", "..\\outside.txt",
         "'poses' reads a file in the motion's own folder: '..\\outside.txt' leads out of it"},
        {"a drive letter", "C:\\poses.txt", "'poses' reads a file in the motion's own folder, not 'C:\\poses.txt'"},
        {"a network share", "\\\\server\\poses.txt",
         "'poses' reads a file in the motion's own folder, not '\\\\server\\poses.txt'"},
        {"a link that points out", "link.txt",
         "'poses' reads a file in the motion's own folder: 'link.txt' leads out of it"},
        {"a file that is not there", "none.txt",
         "pose file 'none.txt': Cannot open file " + (folder / "none.txt").string() + ": " +
             std::generic_category().message(ENOENT)},
        {"the folder itself", ".", "pose file '.': Cannot open file " + (folder / ".").string() + ": it is a folder"},
        {"a fault in the pose file", "bad.txt",
         "in pose file 'bad.txt', line 2, column 15: setting 999 of motor 1 is outside 0..255"},
        {"a key in a pose file", "key.txt",
         "in pose file 'key.txt', line 1, column 1: expected 'pose NAME MOTOR SETTING ...', got '0'"},
        {"a pose defined again", "more/arms.txt\nposes more/arms.txt",
         "in pose file 'more/arms.txt', line 1, column 6: pose 'bow' is defined twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link case runs only where the link could be made.
        if (c.file == "link.txt" && noLink) continue;
        try {
            read("# refused\nposes " + c.file + "\n0 1 1\n");
            ADD_FAILURE() << "no error";
        } catch (const EMotionFile& e) {
            const bool second = c.file.find('\n') != std::string::npos;
            EXPECT_EQ(e.Line(), second ? 3 : 2);
            EXPECT_EQ(e.Message(), "line " + std::to_string(second ? 3 : 2) + ", column 7: " + c.message);
        }
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kzmv
