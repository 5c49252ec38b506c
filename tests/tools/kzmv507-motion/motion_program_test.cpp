// kzmv507-motion run as a user runs it, without a display: `check` says what `kzmv507-motor
// --play` says of a faulty file, word for word, and exits 0 or 2; `steps` gives the same lines
// every time; `mirror` writes a motion that reads back mirrored, with its comments, and mirrored
// again is the motion it came from; `info`; and the mistakes of its command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "motion_files/motion_editing.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace kzmv {
namespace {

namespace fs = std::filesystem;

// Each test writes its inputs into folder_ and runs the tools there, so relative file names in
// arguments resolve against that folder.
class MotionProgram : public testing::TemporaryFolderTest {
protected:
    // The file is written in binary so the text, line endings included, is exactly what the test
    // gave. The full path is returned because the tools echo it back in their output and errors.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return (folder_ / name).string();
    }
    // Run without a display, from the test's folder.
    testing::TChildResult Run(const std::string& program, const std::vector<std::string>& arguments) {
        testing::TChildRun run;
        run.Program = program;
        run.Arguments = arguments;
        run.Environment["DISPLAY"] = std::nullopt;
        run.WorkingFolder = folder_;
        return testing::RunChild(run);
    }
    testing::TChildResult Motion(const std::vector<std::string>& arguments) { return Run(KZMV_MOTION_TOOL, arguments); }
};

TEST_F(MotionProgram, CheckSaysWhatPlayingWouldSay) {
    // There are two keys, at 0 and 500 ms, so check reports 2 keys over 500 ms.
    const std::string good = Write("good.motion", "poses poses.txt\n0 @up\n500 1 127\n");
    Write("poses.txt", "pose up 1 200\n");
    testing::TChildResult result = Motion({"check", good});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Output, good + ": ok, 2 keys over 500 ms\n");
    // Found beside the motion wherever the program runs.
    result = Motion({"check", "good.motion"});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;

    // Each file has one fault: an unknown motor, no keys, a poses file outside the motion's
    // folder, an unknown pose, an unknown ease, or a file that does not exist.
    const std::string faults[] = {
        Write("motor.motion", "0 2 100\n500 26 3\n"),           Write("empty.motion", "# nothing\n"),
        Write("outside.motion", "poses ../poses.txt\n0 1 1\n"), Write("unknown.motion", "0 @nowhere\n"),
        Write("ease.motion", "ease slowly\n0 1 1\n"),           (folder_ / "missing.motion").string(),
    };
    for (const std::string& file : faults) {
        SCOPED_TRACE(file);
        result = Motion({"check", file});
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Output, "");
        // kzmv507-motor reads the file before it looks for a display: its words are the same.
        const testing::TChildResult played = Run(KZMV_MOTOR_TOOL, {"--play", file});
        EXPECT_EQ(played.ExitCode, 2);
        const std::string prefix = "kzmv507-motor: ";
        // Errors must begin with the prefix; asserting this first keeps substr from cutting text
        // that is not there.
        ASSERT_EQ(played.Errors.rfind(prefix, 0), 0u) << played.Errors;
        // The program name is the only part allowed to differ between the two tools' messages.
        EXPECT_EQ(result.Errors, "kzmv507-motion: " + played.Errors.substr(prefix.size()));
    }
}

TEST_F(MotionProgram, StepsAreTheSameLinesEveryTime) {
    // At rate 30 a step is 33.333 ms, and speed 0.5 doubles every time, so the key at 100 ms lands
    // at 200 ms. In the expected lines, a step lists only the motors whose setting changed, and a
    // step where none changed is absent: there is no 33.333 line, and the 100 line has only motor
    // 1.
    const std::string file = Write("m.motion", "rate 30\n0 1 0 2 0\nease in\n100 1 10 2 5\n");
    const testing::TChildResult first = Motion({"steps", file, "--loop", "2", "--speed", "0.5"});
    ASSERT_EQ(first.ExitCode, 0) << first.Errors;
    EXPECT_EQ(first.Output,
              "0 1 0 2 0\n"
              "66.666 1 1 2 1\n"
              "100 1 3\n"
              "133.333 1 4 2 2\n"
              "166.666 1 7 2 3\n"
              "200 1 10 2 5\n"
              "200 1 0 2 0\n"
              "266.666 1 1 2 1\n"
              "300 1 3\n"
              "333.333 1 4 2 2\n"
              "366.666 1 7 2 3\n"
              "400 1 10 2 5\n");
    // A second run with the same arguments must print byte for byte the same lines.
    EXPECT_EQ(Motion({"steps", file, "--loop", "2", "--speed", "0.5"}).Output, first.Output);

    // A motion that loops forever has no last step, so steps refuses it unless --loop gives a
    // count.
    const std::string endless = Write("endless.motion", "loop forever\n0 1 0\n100 1 10\n");
    testing::TChildResult result = Motion({"steps", endless});
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Errors,
              "kzmv507-motion: " + endless + ": the motion loops forever: say how many passes with --loop N\n");
    result = Motion({"steps", endless, "--loop", "1"});
    // With no rate line, steps are 20 ms apart, and the linear ramp from 0 to 10 over 100 ms adds
    // 2 each step.
    EXPECT_EQ(result.Output, "0 1 0\n20 1 2\n40 1 4\n60 1 6\n80 1 8\n100 1 10\n");
}

TEST_F(MotionProgram, MirrorWritesTheMotionMirroredWithItsComments) {
    const std::string text =
        "# wave with the right arm\n"
        "rate 25\n"
        "0      1 0  2 127  0 127   # the arm out\n"
        "300    2 191               # turned: the elbow bends upwards\n"
        "ease out\n"
        "700    0 210  11 80        # forearm up, looking to its right\n";
    const std::string file = Write("wave.motion", text);
    const testing::TChildResult result = Motion({"mirror", file});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    // Right motors 0, 1 and 2 become left motors 8, 9 and 10, and the head turn 11 stays on 11.
    // Settings whose rule reflects become 254 minus the setting: 191 becomes 63, 210 becomes 44,
    // 80 becomes 174. Comments, the rate and the ease lines stay in place, and the columns are
    // laid out again.
    EXPECT_EQ(result.Output,
              "# wave with the right arm\n"
              "rate 25\n"
              "0       9 0 10 127 8 127   # the arm out\n"
              "300     10 63              # turned: the elbow bends upwards\n"
              "ease out\n"
              "700     8 44 11 174        # forearm up, looking to its right\n");
    // Each written key is compared with the library's MirroredSettings, so the tool and the
    // library agree on the mirror rule, and each key keeps its ease.
    const TMotion original = ParseMotion(text);
    const TMotion mirrored = ParseMotion(result.Output);
    ASSERT_EQ(mirrored.Keys.size(), original.Keys.size());
    for (std::size_t i = 0; i < original.Keys.size(); ++i) {
        EXPECT_EQ(mirrored.Keys[i].Settings, MirroredSettings(original.Keys[i].Settings)) << i;
        EXPECT_EQ(mirrored.Keys[i].Ease, original.Keys[i].Ease) << i;
    }
    // Mirrored twice, it is the motion it came from (no setting here is 255, which has no
    // reflection).
    const testing::TChildResult twice = Motion({"mirror", Write("mirrored.motion", result.Output)});
    // The comparison is of parsed motions, not text, because mirroring lays out the columns again.
    EXPECT_EQ(ParseMotion(twice.Output), original);
}

TEST_F(MotionProgram, InfoAndTheMistakesOfTheCommandLine) {
    const std::string file = Write("nod.motion", "0 12 127\n300 12 80\n600 12 150\n");
    testing::TChildResult result = Motion({"info", file});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_NE(result.Output.find("duration  600 ms\n"), std::string::npos) << result.Output;
    // Motor 12 is set to 127, 80 and 150, so its range is 80..150.
    EXPECT_NE(result.Output.find("  12   80..150  head: nod down/up\n"), std::string::npos) << result.Output;

    result = Motion({});
    EXPECT_EQ(result.ExitCode, 2);
    // With no command, the message goes to stderr, exit 2, followed by a hint naming --help.
    EXPECT_EQ(result.Errors,
              "kzmv507-motion: expected a command: check, info, steps or mirror\n"
              "Try 'kzmv507-motion --help' for more information.\n");
    result = Motion({"--help"});
    EXPECT_EQ(result.ExitCode, 0);
    // Help is not a mistake: it goes to stdout with exit 0.
    EXPECT_EQ(result.Output.rfind("Usage: kzmv507-motion check FILE\n", 0), 0u) << result.Output;
}

}  // namespace
}  // namespace kzmv
