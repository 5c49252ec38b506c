// Motor commands as the window receives them: message 0x1401 through the form's message
// dispatch, acting on the real actor, skeleton and face.
#include <cmath>
#include <cstring>

#include "tests/figure/motor_channel/motor_table_cases.h"
#include "tests/figure_window/face_picture_files.h"
#include "tests/figure_window/figure_form_fixture.h"

namespace kzmv::figure_test {
namespace {

using motor_test::JointAndPositionCases;
using motor_test::PrintedAt;
using motor_test::TableSettings;

class MotorMessagesTest : public FigureFormTest {
protected:
    void Send(int motor, int setting) { form->DispatchMessage(MotorCommandMessage, motor, setting); }

    // Every rotation and the position, to see that nothing else changed.
    struct Snapshot {
        std::vector<TXyz> rotations;
        TVector4f position;
        int base, strip;
    };
    // Copies the rotations of the active frame, the actor's position and both face indices, so
    // that later commands do not change the snapshot.
    Snapshot Take() {
        Snapshot s;
        const TAffineVectorList& list = ActiveFrame().RotationList;
        for (int i = 0; i < list.Count(); ++i) s.rotations.push_back(list.ItemAt(i));
        s.position = form->Actor1->Position.AsVector();
        s.base = form->FaceBaseIndex;
        s.strip = form->FaceStripIndex;
        return s;
    }
    // Index 0 picks x and 1 picks y; any other index picks z. For TVector4f, w is never read.
    static float Component(const TXyz& v, int j) { return j == 0 ? v.x : j == 1 ? v.y : v.z; }
    static float Component(const TVector4f& v, int j) { return j == 0 ? v.x : j == 1 ? v.y : v.z; }
    // Bit-exact, so that a sign of zero counts.
    static bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

// The cases run one after another on the same form, so each "before" is the state the previous
// command left.
TEST_F(MotorMessagesTest, EachMotorWritesItsTableValueAndNothingElse) {
    for (const auto& c : JointAndPositionCases) {
        for (int setting : TableSettings) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(setting));
            const Snapshot before = Take();
            Send(c.motor, setting);
            const Snapshot after = Take();
            if (c.channel == motor_test::J) {
                // Joint cases are checked on one component of one bone's rotation; position cases
                // on one axis of the actor.
                motor_test::ExpectPrinted(Component(after.rotations[std::size_t(c.bone)], c.component),
                                          PrintedAt(c, setting));
            } else {
                motor_test::ExpectPrinted(Component(after.position, c.component), PrintedAt(c, setting));
            }
            // Everything else keeps its value.
            for (std::size_t bone = 0; bone < before.rotations.size(); ++bone) {
                for (int j = 0; j < 3; ++j) {
                    // Skips only the single component that this joint case writes.
                    if (c.channel == motor_test::J && int(bone) == c.bone && j == c.component) continue;
                    EXPECT_TRUE(Same(Component(after.rotations[bone], j), Component(before.rotations[bone], j)))
                        << "bone " << bone << " component " << j;
                }
            }
            for (int j = 0; j < 3; ++j) {
                // A position case may change only its own axis.
                if (c.channel == motor_test::P && j == c.component) continue;
                EXPECT_TRUE(Same(Component(after.position, j), Component(before.position, j))) << "axis " << j;
            }
            // None of these cases touches the face, so the indices keep their start-up values, 5
            // and 1.
            EXPECT_EQ(after.base, 5);
            EXPECT_EQ(after.strip, 1);
        }
    }
    // No command in the whole run reported an error.
    EXPECT_TRUE(Reports().empty());
}

// Setting 127 is the centre. Motors 0 and 13 store -0.0 in the y of bones 21 and 6, and motor 3
// stores +0.0 in the x of bone 13. EXPECT_EQ treats the two zeros as equal, so signbit tells them
// apart.
TEST_F(MotorMessagesTest, CentreSettingStoresNegativeZeroForTheNegatedJoints) {
    Send(0, 127);
    Send(13, 127);
    EXPECT_EQ(Rotation(21).y, 0.0f);
    EXPECT_TRUE(std::signbit(Rotation(21).y));
    EXPECT_EQ(Rotation(6).y, 0.0f);
    EXPECT_TRUE(std::signbit(Rotation(6).y));
    Send(3, 127);
    EXPECT_EQ(Rotation(13).x, 0.0f);
    EXPECT_FALSE(std::signbit(Rotation(13).x));
}

// Motors 11 and 12 both address bone 25: 11 writes x and 12 writes y. The second command keeps the
// x from the first, and z keeps its earlier value.
TEST_F(MotorMessagesTest, SecondCommandOnABoneKeepsTheFirstOnesComponent) {
    const float z = Rotation(25).z;
    Send(11, 0);
    Send(12, 255);
    motor_test::ExpectPrinted(Rotation(25).x, "-1.558524");
    motor_test::ExpectPrinted(Rotation(25).y, "1.570796");
    EXPECT_EQ(Rotation(25).z, z);
}

TEST_F(MotorMessagesTest, PositionMotorMovesTheWholeFigure) {
    Send(16, 255);
    // With 255 giving 256 and 0 giving -254, both points fit x = 2s - 254. Y and Z stay at 0.
    EXPECT_EQ(form->Actor1->Position.X(), 256.0f);
    EXPECT_EQ(form->Actor1->Position.Y(), 0.0f);
    EXPECT_EQ(form->Actor1->Position.Z(), 0.0f);
    Send(16, 0);
    EXPECT_EQ(form->Actor1->Position.X(), -254.0f);
}

TEST_F(MotorMessagesTest, JointCommandDeformsTheMeshAtOnce) {
    // The right arm turns a quarter turn more about its root's x axis: its vertices move.
    ASSERT_GE(form->Actor1->MeshObjects().Count(), 1);
    // The reference lets the second loop see the positions after Send. The deformation has
    // happened before Send returns, with no clock step in between.
    const TMeshObject& mesh = form->Actor1->MeshObjects()[0];
    std::vector<TXyz> before;
    for (int i = 0; i < mesh.VertexPositions.Count(); ++i) before.push_back(mesh.VertexPositions.ItemAt(i));
    ASSERT_FALSE(before.empty());
    Send(2, 255);
    int moved = 0;
    for (int i = 0; i < mesh.VertexPositions.Count(); ++i) {
        const TXyz now = mesh.VertexPositions.ItemAt(i);
        moved +=
            now.x != before[std::size_t(i)].x || now.y != before[std::size_t(i)].y || now.z != before[std::size_t(i)].z;
    }
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, mesh.VertexPositions.Count());  // the legs, say, stay
}

struct IgnoredCase {
    const char* name;
    int message;
    int motor;
    int setting;
};

// Motors without a channel, including the extremes -1 and 0x7FFFFFFF, together with two other
// message numbers that carry motors that do have channels.
const IgnoredCase IgnoredCases[] = {
    {"motor 4", MotorCommandMessage, 4, 255},
    {"motor 22", MotorCommandMessage, 22, 0},
    {"motor 23", MotorCommandMessage, 23, 300},
    {"motor 26", MotorCommandMessage, 26, 0},
    {"motor -1", MotorCommandMessage, -1, 255},
    {"motor far out", MotorCommandMessage, 0x7FFFFFFF, 0},
    {"another message number", MotorCommandMessage + 1, 2, 255},
    {"message 0", 0, 16, 255},
};

TEST_F(MotorMessagesTest, MotorsWithoutAChannelAndUnknownMessagesChangeNothing) {
    const Snapshot before = Take();
    const Face texture = TextureOf(*form);
    TempFolder empty;  // a face file read would fail here
    CurrentFolder inside(empty.Path());
    for (const IgnoredCase& c : IgnoredCases) {
        SCOPED_TRACE(c.name);
        form->DispatchMessage(c.message, c.motor, c.setting);
        const Snapshot after = Take();
        for (std::size_t bone = 0; bone < before.rotations.size(); ++bone) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_TRUE(Same(Component(after.rotations[bone], j), Component(before.rotations[bone], j)));
            }
        }
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(Same(Component(after.position, j), Component(before.position, j)));
        EXPECT_EQ(after.base, 5);
        EXPECT_EQ(after.strip, 1);
    }
    // The texture is unchanged and nothing was reported, so no case tried to read a face file.
    EXPECT_TRUE(SameFace(TextureOf(*form), texture));
    EXPECT_TRUE(Reports().empty());
}

// Face motors: r = |s - 127| / 32 rounded with ties to even; base = 5 - r, strip = r + 1.
struct FaceCase {
    const char* name;
    int motor;
    int setting;
    int base;
    int strip;
    bool composes;  // false: an unchanged or out-of-range index, no file is read
};

// Worked example for 175: |175 - 127| = 48, and 48/32 = 1.5 rounds to even 2, so base is 5 - 2 =
// 3. For 143, 0.5 rounds to 0. For 400, 273/32 ≈ 8.5 rounds to 9, so strip is 10, but nothing is
// composed.
const FaceCase FaceCases[] = {
    {"143: 16/32 ties to 0, base stays 5", 24, 143, 5, 1, false},
    {"111: r 0, base stays 5", 24, 111, 5, 1, false},
    {"127 on the strip: stays 1", 25, 127, 5, 1, false},
    {"175: 48/32 ties to 2, base 3", 24, 175, 3, 1, true},
    {"144: r 1, strip 2", 25, 144, 5, 2, true},
    {"0: r 4, base 1", 24, 0, 1, 1, true},
    {"255: r 4, strip 5", 25, 255, 5, 5, true},
    {"400: 273/32 to 9, strip 10, nothing composed", 25, 400, 5, 10, false},
};

TEST_F(MotorMessagesTest, FaceMotorsChooseThePictures) {
    for (const FaceCase& c : FaceCases) {
        SCOPED_TRACE(c.name);
        Reports().clear();
        // Back to the start-up face; then only the files of the expected pictures are there.
        Send(24, 127);
        Send(25, 127);
        ASSERT_EQ(form->FaceBaseIndex, 5);
        ASSERT_EQ(form->FaceStripIndex, 1);
        const Face before = TextureOf(*form);
        TempFolder folder;
        // Only the expected pictures exist in the folder, so reading any other index would fail
        // and show up in Reports.
        if (c.composes) WriteTestFacePictures(folder.Path(), {c.base, c.strip});
        CurrentFolder inside(folder.Path());
        Send(c.motor, c.setting);
        EXPECT_TRUE(Reports().empty()) << Reports().front();
        EXPECT_EQ(form->FaceBaseIndex, c.base);
        EXPECT_EQ(form->FaceStripIndex, c.strip);
        // Cases that do not compose must leave the texture exactly as the reset left it.
        EXPECT_TRUE(SameFace(TextureOf(*form), c.composes ? ExpectedTestFace(c.base, c.strip) : before));
    }
}

TEST_F(MotorMessagesTest, RepeatedFaceCommandReadsNoFile) {
    TempFolder folder;
    WriteTestFacePictures(folder.Path(), {1, 3});
    CurrentFolder inside(folder.Path());
    Send(24, 175);
    ASSERT_EQ(form->FaceBaseIndex, 3);
    // With the files gone, any read would report an error. An unchanged index must therefore read
    // nothing.
    fs::remove(folder.Path() / FacePictureName(1));
    fs::remove(folder.Path() / FacePictureName(3));
    Send(24, 207);  // r 2 again
    Send(24, 47);   // 80/32 ties to 2
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(form->FaceBaseIndex, 3);
    EXPECT_TRUE(SameFace(TextureOf(*form), ExpectedTestFace(3, 1)));
}

TEST_F(MotorMessagesTest, FailedFaceCommandKeepsTheNewIndexAndTheLoopGoesOn) {
    TempFolder folder;
    CurrentFolder inside(folder.Path());
    // The folder is empty, so composing base 3 fails with one report, yet FaceBaseIndex still
    // becomes 3.
    Send(24, 175);
    const std::string path = (folder.Path() / FacePictureName(3)).string();
    const std::vector<std::string> one{"Cannot open file \"" + path + "\". No such file or directory"};
    EXPECT_EQ(Reports(), one);
    EXPECT_EQ(form->FaceBaseIndex, 3);
    // The next command works as usual, and composes with the stored base.
    WriteTestFacePictures(folder.Path(), {2, 3});
    // 144 gives r = 1, so strip is 2. The texture composes with the stored base 3, and no new
    // report is added.
    Send(25, 144);
    EXPECT_EQ(Reports(), one);
    EXPECT_TRUE(SameFace(TextureOf(*form), ExpectedTestFace(3, 2)));
    Send(2, 255);
    // Joint motors still work after the failed face read.
    motor_test::ExpectPrinted(Rotation(19).x, "3.141593");
}

}  // namespace
}  // namespace kzmv::figure_test
