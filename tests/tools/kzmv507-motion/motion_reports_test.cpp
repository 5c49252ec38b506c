// What kzmv507-motion prints: the steps of every shipped motion and of README's, equal to the
// table captured from the schedule before easing and named poses came in (steps_before/), a
// step's line, and the summary of `info`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/kzmv507-motion/motion_reports.h"

namespace kzmv {
namespace {

// Every file these tests compare against is read from the source tree named at build time.
const std::filesystem::path Source(KZMV_SOURCE_DIR);

// Reads the whole file unchanged; a file that cannot be opened gives an empty string, which the
// tests assert against.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// README's motion written to a file by the shell: the lines between "cat > NAME <<'END'" and "END".
std::string ReadmeMotion(const std::string& name) {
    const std::string readme = ReadText(Source / "README.md");
    const std::string start = "cat > " + name + " <<'END'\n";
    const std::size_t from = readme.find(start);
    // The empty result means README has no such heredoc, and the test reports that.
    if (from == std::string::npos) return {};
    const std::size_t begin = from + start.size();
    // The end is one past the newline before END, so the motion keeps its last newline. For
    // example, "cat > hello.motion <<'END'\n0 1 1\nEND\n" gives "0 1 1\n".
    return readme.substr(begin, readme.find("\nEND\n", begin) + 1 - begin);
}

TEST(MotionSteps, ShippedAndReadmeMotionsPlayTheStepsTheyPlayedBefore) {
    struct Case {
        const char* name;  // steps_before/NAME.steps
        std::string text;
        // Passes overrides the motion's own loop only when given; speed is in thousandths, so 700
        // plays at 0.7 and 2500 at 2.5.
        std::optional<int> passes = std::nullopt;
        std::int32_t speed = 1000;
    };
    const std::filesystem::path motions = Source / "motions";
    const std::string hello = ReadmeMotion("hello.motion");
    ASSERT_NE(hello, "") << "README has no hello.motion";
    const Case cases[] = {
        {"wave", ReadText(motions / "wave.motion")},
        {"nod", ReadText(motions / "nod.motion")},
        {"step", ReadText(motions / "step.motion")},
        {"hello", hello},
        {"hello_loop_2", hello, 2},
        {"wave_speed_0.7", ReadText(motions / "wave.motion"), std::nullopt, 700},
        {"nod_loop_3_speed_2.5", ReadText(motions / "nod.motion"), 3, 2500},
        {"rate_loop_and_holds", ReadText(Source / "tests/fuzz/corpus/motion_file/rate_loop_and_holds.motion")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMotion motion = ParseMotion(c.text);
        // PlaybackOf starts from what the motion itself says. Then passes are overridden only for
        // the cases that name them, and speed is always set.
        TPlayback playback = PlaybackOf(motion);
        if (c.passes) playback.Passes = *c.passes;
        playback.Speed.Thousandths = c.speed;
        std::ostringstream steps;
        WriteSteps(steps, motion, playback);
        const std::string before =
            ReadText(Source / "tests/tools/kzmv507-motion/steps_before" / (std::string(c.name) + ".steps"));
        ASSERT_NE(before, "");
        EXPECT_EQ(steps.str(), before);
    }
}

TEST(MotionSteps, ALineATimeInMillisecondsAndThePairs) {
    // Microseconds are printed as milliseconds with up to three decimals, and trailing zeros are
    // dropped: 1500000 gives 1500, 1428571 gives 1428.571, and 5 gives 0.005.
    EXPECT_EQ(FormatStepLine({std::chrono::microseconds(1500000), {{0, 127}, {2, 191}}}), "1500 0 127 2 191");
    EXPECT_EQ(FormatStepLine({std::chrono::microseconds(1428571), {{0, 150}}}), "1428.571 0 150");
    EXPECT_EQ(FormatStepLine({std::chrono::microseconds(5), {{25, 0}}}), "0.005 25 0");
}

TEST(MotionInfo, SaysWhatTheMotionIsMadeOf) {
    const TMotion motion = ParseMotion(
        "rate 25\n"
        "loop 3\n"
        "pose up 1 200 9 200\n"
        "pose down 1 127 9 127\n"
        "100  @up 0 10\n"
        "ease in-out\n"
        "600  @up 0 250\n"
        "1100 @down 12 40\n");
    // Three passes of 1100 ms give 3300. The key at 100 ms comes before any ease line, so it is
    // linear. The pose up is used twice and down once. Motors 0, 1, 9 and 12 are named; 1 and 9
    // take 200 from up and 127 from down.
    EXPECT_EQ(MotionInfo(motion),
              "duration  1100 ms a pass, 3 passes: 3300 ms\n"
              "keys      3, from 100 ms to 1100 ms\n"
              "rate      25 steps a second; 27 steps a pass\n"
              "loop      3\n"
              "ease      linear (1 key), in-out (2 keys)\n"
              "poses     up (2 keys), down (1 key)\n"
              "motors    4 (motor, lowest..highest setting, what it moves)\n"
              "   0   10..250  right forearm: swing back/forward at the elbow\n"
              "   1  127..200  right upper arm: lower from straight out\n"
              "   9  127..200  left upper arm: lower from straight out\n"
              "  12   40..40   head: nod down/up\n");
    // Without a rate line the rate is 50; a motion that loops forever has no total duration.
    EXPECT_EQ(MotionInfo(ParseMotion("loop forever\n0 3 3\n")),
              "duration  0 ms a pass, looping forever\n"
              "keys      1, from 0 ms to 0 ms\n"
              "rate      50 steps a second; 1 steps a pass\n"
              "loop      forever\n"
              "ease      linear (1 key)\n"
              "poses     none\n"
              "motors    1 (motor, lowest..highest setting, what it moves)\n"
              "   3    3..3    upper body: bend back/forward at the waist\n");
}

}  // namespace
}  // namespace kzmv
