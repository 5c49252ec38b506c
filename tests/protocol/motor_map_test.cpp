// The motor map against the code and the figure it describes: each row names the bone and
// component that the motor channel's table really turns, its words about settings 0, 127 and
// 255 hold for the figure's pose (tests/support/posed_figure.h), and README shows the same table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "protocol/motor_map.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_bones.h"
#include "tests/support/posed_figure.h"

namespace kzmv {
namespace {

using namespace testing;  // the posed figure, its directions and segments
using TFigure = TPosedFigure;

// Returns the whole file as a string. If the file can't be opened, nothing is inserted and the
// result is empty, so ReadmeShowsTheTable then fails at "README has no motor map".
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// For each motor, the description in MotorMap must agree with the MotorTable row that the command
// handler uses. Joint rows give the same bone index, a lowercase axis letter and the skeleton's
// bone name. Position rows give Place with an uppercase axis. Face rows give Face. Rows with no
// channel have none.
TEST(MotorMap, NamesTheBonesAndComponentsTheChannelTurns) {
    TFigure figure;
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        SCOPED_TRACE(::testing::Message() << "motor " << motor);
        const TMotorDescription& d = MotorMap[std::size_t(motor)];
        const TMotorRow& row = MotorTable[std::size_t(motor)];
        EXPECT_FALSE(d.Name.empty());
        switch (row.Channel) {
            case TMotorChannel::mcNothing: EXPECT_FALSE(HasChannel(d)); break;
            case TMotorChannel::mcJoint:
                EXPECT_EQ(d.Bone, row.BoneIndex);
                // Component indexes the axis letters. For example, Component 1 must read 'y'.
                EXPECT_EQ(d.Axis, "xyz"[row.Component]);
                EXPECT_EQ(d.BoneName, figure.Actor.Skeleton().LookupBone(d.Bone)->Name);
                break;
            case TMotorChannel::mcPosition:
                EXPECT_EQ(d.Part, TBodyPart::Place);
                EXPECT_EQ(d.Axis, "XYZ"[row.Component]);
                break;
            case TMotorChannel::mcFaceBase:
            case TMotorChannel::mcFaceStrip: EXPECT_EQ(d.Part, TBodyPart::Face); break;
        }
        // Any motor that has a channel must describe what settings 0, 127 and 255 do.
        if (HasChannel(d)) {
            EXPECT_FALSE(d.AtZero.empty() || d.AtCentre.empty() || d.AtFull.empty());
        }
    }
}

TEST(MotorMap, WordsHoldForTheFiguresPose) {
    struct Case {
        const char* words;
        int motor, setting;
        TSegment segment;
        TXyz direction;
        // firstMotor -1 means no earlier command. Otherwise that motor is set first, as in the
        // elbow cases: motor 2 at 191, then motor 0 at 255.
        int firstMotor = -1, firstSetting = 0;  // a command sent before
    };
    const Case cases[] = {
        {"right forearm points backward at 0", 0, 0, RightForearm, Back},
        {"right forearm points forward at 255", 0, 255, RightForearm, Forward},
        {"right upper arm straight out at 0", 1, 0, RightUpperArm, ItsRight},
        {"right upper arm hangs down at 127", 1, 127, RightUpperArm, Down},
        {"right upper arm points into the body at 255", 1, 255, RightUpperArm, ItsLeft},
        {"upper body bent flat backwards at 0", 3, 0, Spine, Back},
        {"upper body bent flat forwards at 255", 3, 255, Spine, Forward},
        {"right shin points forward at 0", 5, 0, RightShin, Forward},
        {"right shin points backward at 255", 5, 255, RightShin, Back},
        {"right leg straight out to the side at 0", 6, 0, RightThigh, ItsRight},
        {"right leg across the other leg at 255", 6, 255, RightThigh, ItsLeft},
        {"right leg straight back at 0", 7, 0, RightThigh, Back},
        {"right leg straight forward at 255", 7, 255, RightThigh, Forward},
        {"left forearm points forward at 0", 8, 0, LeftForearm, Forward},
        {"left forearm points backward at 255", 8, 255, LeftForearm, Back},
        {"left upper arm straight out at 0", 9, 0, LeftUpperArm, ItsLeft},
        {"left upper arm hangs down at 127", 9, 127, LeftUpperArm, Down},
        {"left upper arm points into the body at 255", 9, 255, LeftUpperArm, ItsRight},
        {"head looks straight down at 0 (its top forward)", 12, 0, Head, Forward},
        {"head looks straight up at 255 (its top backward)", 12, 255, Head, Back},
        {"left shin points backward at 0", 13, 0, LeftShin, Back},
        {"left shin points forward at 255", 13, 255, LeftShin, Forward},
        {"left leg across the other leg at 0", 14, 0, LeftThigh, ItsRight},
        {"left leg straight out to the side at 255", 14, 255, LeftThigh, ItsLeft},
        {"left leg straight forward at 0", 15, 0, LeftThigh, Forward},
        {"left leg straight back at 255", 15, 255, LeftThigh, Back},
        {"whole figure upside down at 0 (tip)", 19, 0, Spine, Down},
        {"whole figure on its back at 64", 19, 64, Spine, Back},
        {"whole figure on its front at 190", 19, 190, Spine, Forward},
        {"whole figure on its right side at 64 (roll)", 20, 64, Spine, ItsRight},
        {"whole figure on its left side at 190 (roll)", 20, 190, Spine, ItsLeft},
        {"right elbow bends upwards with the arm twisted at 191", 0, 255, RightForearm, Up, 2, 191},
        {"right elbow bends downwards with the arm twisted at 63", 0, 255, RightForearm, Down, 2, 63},
        {"left elbow bends upwards with the arm twisted at 63", 8, 0, LeftForearm, Up, 10, 63},
        {"left elbow bends downwards with the arm twisted at 191", 8, 0, LeftForearm, Down, 10, 191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // A fresh figure for each case, so commands from earlier cases don't add up.
        TFigure figure;
        if (c.firstMotor >= 0) HandleMotorCommand(c.firstMotor, c.firstSetting, figure);
        HandleMotorCommand(c.motor, c.setting, figure);
        const TXyz d = figure.Direction(c.segment.From, c.segment.To);
        // For unit vectors, a dot product above 0.99 keeps the segment within about 8 degrees of
        // the expected direction.
        EXPECT_GT(Dot(d, c.direction), 0.99f) << "direction " << d.x << " " << d.y << " " << d.z;
    }
}

TEST(MotorMap, HeadAndWholeFigureTurnsFaceWhereTheWordsSay) {
    struct Case {
        const char* words;
        int motor, setting;
        TXyz direction;
    };
    const Case cases[] = {
        {"at start-up the face looks forward", 11, 127, Forward},
        {"head looks to its right at 0", 11, 0, ItsRight},
        {"head looks to its left at 255", 11, 255, ItsLeft},
        {"whole figure's back to the viewer at 0 (turn)", 21, 0, Back},
        {"whole figure turns to its right at 64", 21, 64, ItsRight},
        {"whole figure turns to its left at 190", 21, 190, ItsLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        TFigure figure;
        HandleMotorCommand(c.motor, c.setting, figure);
        // These motors are checked by where the face points rather than by a segment's direction.
        const TXyz face = figure.Facing();
        EXPECT_GT(Dot(face, c.direction), 0.99f) << "facing " << face.x << " " << face.y << " " << face.z;
    }
}

TEST(MotorMap, StartUpSettingsGiveTheStartUpPose) {
    TFigure startUp;
    TFigure set;
    // Only joint channels get a start-up command; position and face channels are skipped.
    for (int motor = 0; motor < MotorMapSize; ++motor)
        if (MotorTable[std::size_t(motor)].Channel == TMotorChannel::mcJoint)
            HandleMotorCommand(motor, MotorMap[std::size_t(motor)].StartUpSetting, set);
    // One setting step is 0.7 degrees; the upper arms' nearest setting is one step off.
    for (int bone = 0; bone < 27; ++bone) {
        SCOPED_TRACE(::testing::Message() << "bone " << bone);
        // Each joint must end within 2 units of its place in the untouched figure.
        EXPECT_LT(Length(set.Joint(bone) - startUp.Joint(bone)), 2.0f);
    }
}

TEST(MotorMap, ReadmeShowsTheTable) {
    // KZMV_SOURCE_DIR gives the source root, where README.md sits.
    const std::string readme = ReadText(std::filesystem::path(KZMV_SOURCE_DIR) / "README.md");
    const std::string begin = "<!-- motor map: made by FormatMotorMapMarkdown -->\n", end = "<!-- end of motor map -->";
    const auto from = readme.find(begin), to = readme.find(end);
    ASSERT_NE(from, std::string::npos) << "README has no motor map";
    ASSERT_NE(to, std::string::npos);
    // The text between the first begin marker and the end marker must equal the generated table
    // exactly. On a mismatch, the message prints the generated table for pasting.
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), FormatMotorMapMarkdown())
        << "README's motor map differs from the code: put this in its place\n"
        << FormatMotorMapMarkdown();
}

TEST(MotorMap, TextListsEveryMotor) {
    const std::string text = FormatMotorMapText();
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        // Each motor line starts on a new line, with one-digit numbers padded by a space: motor 3
        // gives "\n 3  " and motor 12 gives "\n12  ", each followed by the motor's name.
        const std::string start = (motor < 10 ? "\n " : "\n") + std::to_string(motor) + "  ";
        EXPECT_NE(text.find(start + std::string(MotorMap[std::size_t(motor)].Name)), std::string::npos) << motor;
    }
}

}  // namespace
}  // namespace kzmv
