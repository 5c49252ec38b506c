// README's examples, read from README itself and run as a user would (the client's path put
// in), each against a fresh figure program; every test checks the effect the example's
// comment claims, on screenshots and on the state the window publishes.
//
// Screen geometry at the window's design size (view 408 x 377): the figure faces the camera,
// its right arm out to the left of the picture at y 160..182, its head (under the banner)
// above y 135; one scene unit at the figure's depth is about 6.3 pixels.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "client/kzmv507_client.h"
#include "motion_files/motion_format.h"
#include "motion_files/motion_schedule.h"
#include "protocol/motor_map.h"
#include "tests/support/running_figure.h"

namespace kzmv::e2e {
namespace {

constexpr int ViewWidth = 408, ViewHeight = 377;
constexpr int BelowBanner = 132;

struct Example {
    std::string language;
    std::string code;
};

// The fenced blocks that follow a "<!-- example: NAME -->" line, by name.
std::map<std::string, Example> ExamplesOfReadme() {
    std::ifstream in(std::filesystem::path(KZMV_SOURCE_DIR) / "README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    std::map<std::string, Example> examples;
    const std::string marker = "<!-- example: ";
    for (std::size_t at = readme.find(marker); at != std::string::npos; at = readme.find(marker, at + 1)) {
        const std::size_t nameEnd = readme.find(" -->\n```", at);
        const std::size_t languageEnd = readme.find('\n', nameEnd + 8);
        const std::size_t codeEnd = readme.find("```", languageEnd);
        if (nameEnd == std::string::npos || languageEnd == std::string::npos || codeEnd == std::string::npos) break;
        const std::string name = readme.substr(at + marker.size(), nameEnd - at - marker.size());
        const std::string language = readme.substr(nameEnd + 8, languageEnd - nameEnd - 8);
        std::string code = readme.substr(languageEnd + 1, codeEnd - languageEnd - 1);
        // The tool's own path ends the same way: the search goes on after each replacement.
        const std::string asWritten = "build/bin/kzmv507-motor", tool = KZMV_MOTOR_TOOL;
        for (std::size_t found = code.find(asWritten); found != std::string::npos;
             found = code.find(asWritten, found + tool.size()))
            code.replace(found, asWritten.size(), tool);
        examples[name] = {language, code};
    }
    return examples;
}

struct Region {
    int x0, y0, x1, y1;
};

int FigurePixels(const TScreenshot& shot, Region r) {
    int count = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) count += IsBackgroundBlue(shot.At(x, y)) ? 0 : 1;
    return count;
}

double FigureCentreX(const TScreenshot& shot) {
    double sum = 0;
    int count = 0;
    for (int y = BelowBanner; y < ViewHeight; ++y)
        for (int x = 0; x < ViewWidth; ++x)
            if (!IsBackgroundBlue(shot.At(x, y))) sum += x, ++count;
    return count > 0 ? sum / count : -1;
}

// The face's dark screen, seen between the banner's letters: its centre across the picture.
double FaceCentreX(const TScreenshot& shot) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < 135; ++y)
        for (int x = 110; x < 330; ++x) {
            const TRgb c = shot.At(x, y);
            if (c.r < 60 && c.g < 60 && c.b < 110 && !IsBackgroundBlue(c)) sum += x, ++count;
        }
    return count > 0 ? sum / count : -1;
}

// The examples' working folder, of this process alone: other runs of the test on the machine
// (another build, another checkout) write the same file names.
const std::string& ExampleFolder() {
    static const std::string folder = [] {
        std::string pattern = ::testing::TempDir() + "kzmv507-readme-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return ::testing::TempDir();
        return pattern + "/";
    }();
    return folder;
}

// Removed once every test has run.
class ExampleFolderRemoval : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ignored;
        if (ExampleFolder() != ::testing::TempDir()) std::filesystem::remove_all(ExampleFolder(), ignored);
    }
};
const auto* const exampleFolderRemoval = ::testing::AddGlobalTestEnvironment(new ExampleFolderRemoval);

class ReadmeExamples : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(figure_.Ready()) << figure_.StartProblem();
        ASSERT_TRUE(observer_.UseWindow(figure_.Window()));
        start_ = figure_.Shot();
        examples_ = ExamplesOfReadme();
    }

    // Runs the example in the test's temporary folder; its exit code.
    int Run(const std::string& name) {
        EXPECT_TRUE(examples_.count(name)) << "README has no example '" << name << "'";
        const Example& example = examples_[name];
        const std::string& folder = ExampleFolder();
        const std::string file = folder + "readme_example";
        std::ofstream(file) << example.code;
        const std::string interpreter = example.language == "python" ? "python3" : "bash";
        const std::string command = "cd " + folder + " && " + interpreter + " " + file;
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Waits until the window has handled `count` messages since start-up.
    bool Handled(std::uint32_t count) { return observer_.WaitUntilHandled(count, std::chrono::seconds(20)); }
    // Waits until the window's published state passes `test` (20 s at most); the last state read.
    std::optional<kzmv507::MotorState> StateWhen(const std::function<bool(const kzmv507::MotorState&)>& test) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            auto state = observer_.GetMotorState();
            if ((state && test(*state)) || std::chrono::steady_clock::now() > deadline) return state;
            std::this_thread::sleep_for(10ms);
        }
    }
    // The picture once the window has drawn what it handled: polled until it stops changing.
    TScreenshot Settled() {
        TScreenshot last = figure_.Shot();
        for (int same = 0; same < 3;) {
            std::this_thread::sleep_for(40ms);
            TScreenshot next = figure_.Shot();
            same = next == last ? same + 1 : 0;
            last = std::move(next);
        }
        return last;
    }

    TRunningFigure figure_{KZMV_FIGURE_PROGRAM};
    kzmv507::FigureClient observer_;
    TScreenshot start_;
    std::map<std::string, Example> examples_;
};

TEST_F(ReadmeExamples, EveryExampleHasATest) {
    const std::set<std::string> tested{
        "arm down, head turned", "move right", "wave", "sync and get", "python", "motion", "record"};
    std::set<std::string> found;
    for (const auto& [name, example] : examples_) found.insert(name);
    EXPECT_EQ(found, tested);
}

TEST_F(ReadmeExamples, ArmDownHeadTurned) {
    const Region armOut{120, 160, 172, 182}, besideTheBody{150, 185, 180, 230};  // measured on the pictures
    ASSERT_GT(FigurePixels(start_, armOut), 400);
    const int besideBefore = FigurePixels(start_, besideTheBody);
    ASSERT_EQ(Run("arm down, head turned"), 0);
    ASSERT_TRUE(Handled(2));
    const TScreenshot after = Settled();
    SavePng(after, ArtefactPath("readme_arm_down_head_turned.png"));
    EXPECT_LT(FigurePixels(after, armOut), 60) << "the arm no longer stands out";
    EXPECT_GT(FigurePixels(after, besideTheBody), besideBefore + 100) << "it hangs beside the body";
    // Looking to its right, the face moves to the viewer's left.
    EXPECT_LT(FaceCentreX(after), FaceCentreX(start_) - 20);
}

TEST_F(ReadmeExamples, MoveRightStaysInView) {
    // The figure's widest part is its head (the top of which the view cuts already at start-up).
    const Region leftEdge{0, 0, 2, ViewHeight}, rightEdge{ViewWidth - 2, 0, ViewWidth, ViewHeight};
    ASSERT_EQ(Run("move right"), 0);
    ASSERT_TRUE(Handled(1));
    const TScreenshot moved = Settled();
    EXPECT_NEAR(FigureCentreX(moved) - FigureCentreX(start_), 12 * 6.3, 12) << "12 scene units to the right";
    EXPECT_EQ(FigurePixels(moved, rightEdge), 0) << "it touches the edge";
    // The motor table's range: clear of both sides from 120 to 134, not beyond.
    struct Case {
        std::int32_t setting;
        Region edge;
        bool clear;
    };
    const Case cases[] = {
        {134, rightEdge, true}, {135, rightEdge, false}, {120, leftEdge, true}, {119, leftEdge, false}};
    std::uint32_t handled = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << c.setting);
        observer_.SendMotorCommand(16, c.setting);
        ASSERT_TRUE(observer_.Sync() && Handled(++handled));
        EXPECT_EQ(FigurePixels(Settled(), c.edge) == 0, c.clear);
    }
}

TEST_F(ReadmeExamples, WaveSwingsTheForearmUpAndOutAndRests) {
    // The arm's two pictures of the wave, made first with the same commands.
    const Region arm{96, 107, 196, 187}, aboveTheElbow{146, 142, 168, 155}, leftOfTheElbow{126, 135, 148, 159};
    const auto pose = [&](std::vector<std::pair<std::int32_t, std::int32_t>> commands, std::uint32_t handled) {
        for (auto [motor, setting] : commands) observer_.SendMotorCommand(motor, setting);
        EXPECT_TRUE(observer_.Sync() && Handled(handled));
        return Settled();
    };
    const TScreenshot up = pose({{2, 191}, {0, 255}}, 2);
    const TScreenshot out = pose({{0, 170}}, 3);
    const TScreenshot rest = pose({{0, 127}, {2, 127}}, 5);
    SavePng(up, ArtefactPath("readme_wave_up.png"));
    SavePng(out, ArtefactPath("readme_wave_out.png"));
    // At rest the arm is straight out again (a few pixels' shading aside: -0 and 0 in the pose).
    EXPECT_LT(CountDifferences(start_, rest, 0, 0, ViewWidth, ViewHeight), 20) << "the rest is the start-up pose";
    EXPECT_GT(FigurePixels(up, aboveTheElbow), 150) << "straight up";
    EXPECT_LT(FigurePixels(up, leftOfTheElbow), 50);
    EXPECT_GT(FigurePixels(out, leftOfTheElbow), 150) << "out to the side";
    EXPECT_LT(FigurePixels(out, aboveTheElbow), FigurePixels(up, aboveTheElbow) / 2);

    // Watched while it runs: the arm's picture goes back and forth between the two.
    std::string seen;  // 'u' and 'o', each change of picture once
    int exitCode = -1;
    std::thread example([&] { exitCode = Run("wave"); });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (exitCode < 0 && std::chrono::steady_clock::now() < deadline) {
        const TScreenshot shot = figure_.Shot();
        const char kind = CountDifferences(shot, up, arm.x0, arm.y0, arm.x1, arm.y1) == 0    ? 'u'
                          : CountDifferences(shot, out, arm.x0, arm.y0, arm.x1, arm.y1) == 0 ? 'o'
                                                                                             : 0;
        if (kind != 0 && (seen.empty() || seen.back() != kind)) seen += kind;
    }
    example.join();
    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(seen.size(), 6u) << "pictures seen: " << seen;
    ASSERT_TRUE(Handled(5 + 1 + 12 + 2));
    EXPECT_LT(CountDifferences(start_, Settled(), 0, 0, ViewWidth, ViewHeight), 20) << "back at rest";
}

TEST_F(ReadmeExamples, SyncThenGetKeepsThePoseToSendAgain) {
    const std::string code = examples_["sync and get"].code;
    // Line by line, to look at the window between them.
    std::vector<std::string> lines;
    std::istringstream in(code);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    const auto runLine = [&](const std::string& line) {
        examples_["line"] = {"sh", line + "\n"};
        return Run("line");
    };
    ASSERT_EQ(runLine(lines[0]), 0);
    // Handled once the client is back: the state says so without waiting.
    auto state = observer_.GetMotorState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->Handled, 2u);
    EXPECT_EQ(state->Settings[3], 160);
    EXPECT_EQ(state->Settings[24], 60);
    ASSERT_EQ(runLine(lines[1]), 0);
    std::ifstream pose(ExampleFolder() + "pose.txt");
    std::stringstream kept;
    kept << pose.rdbuf();
    EXPECT_NE(kept.str().find("\n3 160 "), std::string::npos) << kept.str();
    EXPECT_NE(kept.str().find("\n24 60 "), std::string::npos) << kept.str();
    ASSERT_EQ(runLine(lines[2]), 0);
    EXPECT_TRUE(Handled(4)) << "the two settings kept were sent again";
}

TEST_F(ReadmeExamples, PythonNodsTheHeadDown) {
    ASSERT_EQ(Run("python"), 0);
    ASSERT_TRUE(Handled(25)) << "127 down to 31 in steps of 4";
    EXPECT_EQ(observer_.GetMotorState()->Settings[12], 31);
    const TScreenshot after = Settled();
    SavePng(after, ArtefactPath("readme_python_nod.png"));
    EXPECT_GT(CountDifferences(start_, after, 100, 0, 330, 150), 1000) << "the head moved";
}

TEST_F(ReadmeExamples, MotionWavesTwiceAndComesBack) {
    const Region arm{86, 97, 206, 187};
    std::atomic<int> exitCode = -1;
    std::thread example([&] { exitCode = Run("motion"); });
    int mostMoved = 0;
    while (exitCode < 0)
        mostMoved = std::max(mostMoved, CountDifferences(figure_.Shot(), start_, arm.x0, arm.y0, arm.x1, arm.y1));
    example.join();
    ASSERT_EQ(exitCode, 0);
    EXPECT_GT(mostMoved, 800) << "the forearm rose";
    // The motion the example wrote, played twice: at most its steps (late ones are merged).
    const TMotion motion = ReadMotionFile(ExampleFolder() + "hello.motion");
    std::uint32_t commands = 0;
    for (const TMotionStep& step : MotionSteps(motion, {50, 2, {}})) commands += std::uint32_t(step.Settings.size());
    const auto state = StateWhen([](const kzmv507::MotorState& s) { return s.Settings[0] == 127; });
    ASSERT_TRUE(state);
    EXPECT_LE(state->Handled, commands);
    EXPECT_GT(state->Handled, 20u);
    EXPECT_EQ(state->Settings[0], 127);
    EXPECT_EQ(state->Settings[2], 127);
    EXPECT_LT(CountDifferences(start_, Settled(), 0, 0, ViewWidth, ViewHeight), 20) << "back at rest";
}

TEST_F(ReadmeExamples, RecordThenPlayEndsInTheRecordedPose) {
    ASSERT_EQ(Run("record"), 0);
    const TMotion motion = ReadMotionFile(ExampleFolder() + "my.motion");
    EXPECT_GE(motion.PassLengthMs(), 400) << "the pause is kept";
    const TMotionPose end = PoseAt(motion, std::chrono::milliseconds(motion.PassLengthMs()));
    EXPECT_EQ(end[1], 60);
    EXPECT_EQ(end[11], 60);
    EXPECT_EQ(end[0], 200);
    EXPECT_EQ(end[12], 100);
    // The first key holds the whole pose the recording started from: the start-up pose here.
    ASSERT_FALSE(motion.Keys.empty());
    EXPECT_EQ(motion.Keys.front().TimeMs, 0);
    EXPECT_EQ(end[3], MotorMap[3].StartUpSetting);
    EXPECT_EQ(PoseAt(motion, std::chrono::milliseconds(0))[1], MotorMap[1].StartUpSetting);
    // Four commands from the posing program, then the motion's own.
    std::uint32_t commands = 4;
    for (const TMotionStep& step : MotionSteps(motion, {50, 1, {}})) commands += std::uint32_t(step.Settings.size());
    const auto state = StateWhen([&](const kzmv507::MotorState& s) { return s.Handled >= commands; });
    ASSERT_TRUE(state);
    EXPECT_GE(state->Handled, commands);
    EXPECT_EQ(state->Settings[0], 200);
    EXPECT_EQ(state->Settings[12], 100);
    EXPECT_EQ(state->Settings[1], 60);
    EXPECT_EQ(state->Settings[11], 60);
}

}  // namespace
}  // namespace kzmv::e2e
