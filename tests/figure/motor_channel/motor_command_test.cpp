// HandleMotorCommand against a real skeleton (with a counting owner in place of the actor's
// mesh) and a recording stand-in for the actor's position and the form's face state.
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "figure/motor_channel/motor_channel.h"
#include "skeleton/skeleton.h"
#include "tests/figure/motor_channel/motor_table_cases.h"

namespace kzmv {
namespace {

using motor_test::ExpectPrinted;
using motor_test::JointAndPositionCases;
using motor_test::PrintedAt;
using motor_test::TableSettings;

// Enough entries for every bone the commands here reach, up to the head's 25.
constexpr int FrameEntries = 28;

// Distinct values in every entry, so that a component written by mistake shows.
TXyz JunkRotation(int entry) { return {entry + 0.25f, entry + 0.5f, entry + 0.75f}; }

// 0 is x, 1 is y and any other value z.
float Component(const TXyz& v, int component) { return component == 0 ? v.x : component == 1 ? v.y : v.z; }

// The actor's mesh: one mesh object; each deformation is counted together with what the
// active frame held at that moment.
class TCountingOwner : public TSkeletonOwner {
public:
    int MeshObjectCount() const override { return 1; }
    // Records, at the moment of deformation, whether the local-matrix cache was already gone and
    // what the observed rotation entry held, so tests can check that the command writes and
    // invalidates before it deforms.
    void ApplyActiveFrameToSkinnedMeshes(bool normalize) override {
        ++DeformCount;
        LastNormalize = normalize;
        if (Observed != nullptr) {
            TSkeletonFrame& frame = Observed->ActiveFrame();
            CacheDroppedAtDeform = !frame.HasLocalMatrices();
            // Guarded so that frames shorter than ObservedEntry leave EntryAtDeform as it was.
            if (ObservedEntry < frame.RotationList.Count()) EntryAtDeform = frame.RotationList.ItemAt(ObservedEntry);
        }
    }
    TMat44 AbsoluteMatrix() const override { return IdentityMatrix; }

    TSkeleton* Observed = nullptr;
    int ObservedEntry = 0;
    int DeformCount = 0;
    bool LastNormalize = false;
    bool CacheDroppedAtDeform = false;
    TXyz EntryAtDeform{};
};

// The actor's position and the form's face state (5 and 1 after start-up).
class TRecordingTargets : public TMotorTargets {
public:
    explicit TRecordingTargets(TSkeleton* skeleton) : skeleton_(skeleton) {}

    TSkeleton* Skeleton() override { return skeleton_; }
    // 0 sets x, 1 sets y, any other axis z; every call is counted, so a test can tell that no
    // position was written.
    void SetActorPosition(int axis, float value) override {
        (axis == 0 ? Position.x : axis == 1 ? Position.y : Position.z) = value;
        ++PositionWrites;
    }
    // References, so the command can store a new index straight into BaseIndex and StripIndex.
    std::int32_t& FaceBaseIndex() override { return BaseIndex; }
    std::int32_t& FaceStripIndex() override { return StripIndex; }
    void ComposeFace(std::int32_t baseIndex, std::int32_t stripIndex) override {
        // The pair is recorded before any throw, so a failed composition still shows up in
        // Compositions.
        Compositions.emplace_back(baseIndex, stripIndex);
        if (ComposeFails) throw ETexture("face picture missing");
    }

    // Distinct starting values, so an axis written by mistake shows.
    TXyz Position{11.0f, 12.0f, 13.0f};
    int PositionWrites = 0;
    std::int32_t BaseIndex = 5;
    std::int32_t StripIndex = 1;
    std::vector<std::pair<std::int32_t, std::int32_t>> Compositions;
    bool ComposeFails = false;

private:
    TSkeleton* skeleton_;
};

// A skeleton with one stored frame of `entries` junk rotations and zero positions.
struct TFigure {
    // Only a stored frame is made; the active frame is left for the code under test to create from
    // it.
    explicit TFigure(int entries = FrameEntries) {
        owner.Observed = &skeleton;
        TSkeletonFrame& frame = skeleton.StoredFrames.AddFrame();
        for (int i = 0; i < entries; ++i) {
            frame.PositionList.AppendXyz(0, 0, 0);
            const TXyz r = JunkRotation(i);
            frame.RotationList.AppendXyz(r.x, r.y, r.z);
        }
    }
    TAffineVectorList& ActiveRotations() { return skeleton.ActiveFrame().RotationList; }

    TCountingOwner owner;
    // Declared after owner and before targets: members are built in declaration order, so &owner
    // and &skeleton refer to objects already built.
    TSkeleton skeleton{&owner};
    TRecordingTargets targets{&skeleton};
};

// Every component of every entry must still hold its junk except the one at bone and component; −1
// for both checks everything.
void ExpectJunkExcept(TFigure& figure, int bone, int component) {
    const TAffineVectorList& rotations = figure.ActiveRotations();
    ASSERT_EQ(rotations.Count(), FrameEntries);
    for (int i = 0; i < FrameEntries; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (i == bone && k == component) continue;
            EXPECT_EQ(Component(rotations.ItemAt(i), k), Component(JunkRotation(i), k))
                << "entry " << i << " component " << k;
        }
    }
}

// Runs every joint row of the shared table at each of its settings, each on a fresh figure.
TEST(JointCommand, WritesOneComponentOfItsBoneThenDeformsOnce) {
    for (const auto& c : JointAndPositionCases) {
        if (c.channel != TMotorChannel::mcJoint) continue;
        for (int s : TableSettings) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << s);
            TFigure figure;
            // Builds the local-matrix cache first, so CacheDroppedAtDeform can show that the
            // command dropped it.
            figure.skeleton.ActiveFrame().LocalMatrices();  // a cache the command must drop
            figure.owner.ObservedEntry = c.bone;

            HandleMotorCommand(c.motor, s, figure.targets);

            const float written = Component(figure.ActiveRotations().ItemAt(c.bone), c.component);
            ExpectPrinted(written, PrintedAt(c, s));
            ExpectJunkExcept(figure, c.bone, c.component);
            EXPECT_EQ(figure.owner.DeformCount, 1);
            EXPECT_TRUE(figure.owner.LastNormalize);
            EXPECT_TRUE(figure.owner.CacheDroppedAtDeform);
            // The deformation already sees the stored entry.
            EXPECT_EQ(std::signbit(Component(figure.owner.EntryAtDeform, c.component)), std::signbit(written));
            EXPECT_EQ(Component(figure.owner.EntryAtDeform, c.component), written);
            // Only the active frame is edited.
            EXPECT_EQ(Component(figure.skeleton.StoredFrames.FrameAt(0)->RotationList.ItemAt(c.bone), c.component),
                      Component(JunkRotation(c.bone), c.component));
            EXPECT_EQ(figure.targets.PositionWrites, 0);
            EXPECT_TRUE(figure.targets.Compositions.empty());
        }
    }
}

TEST(JointCommand, SecondHeadCommandKeepsTheFirstComponent) {
    TFigure figure;
    // Motors 11 and 12 both drive bone 25, x and y, and fit the same (s − 127)/128 · π/2 as motor
    // 3 below: at 0 that is −1.558524, at 255 it is 1.570796; z keeps its junk.
    HandleMotorCommand(11, 0, figure.targets);
    HandleMotorCommand(12, 255, figure.targets);
    const TXyz head = figure.ActiveRotations().ItemAt(25);
    ExpectPrinted(head.x, "-1.558524");
    ExpectPrinted(head.y, "1.570796");
    EXPECT_EQ(head.z, JunkRotation(25).z);
    EXPECT_EQ(figure.owner.DeformCount, 2);  // one deformation per command
}

TEST(JointCommand, CommandsAccumulateAndOutOfRangeSettingsAreNotClamped) {
    TFigure figure;
    HandleMotorCommand(3, 300, figure.targets);
    EXPECT_NEAR(figure.ActiveRotations().ItemAt(13).x, 2.1230295f, 1e-6f);  // (173/128) * pi/2
    // The second command sets the angle anew, (127 − 127)/128 · π/2 = 0, rather than adding to
    // 2.123; each command deforms once.
    HandleMotorCommand(3, 127, figure.targets);
    ExpectPrinted(figure.ActiveRotations().ItemAt(13).x, "0");
    EXPECT_EQ(figure.owner.DeformCount, 2);
}

TEST(PositionCommand, WritesOneAxisAndDeformsNothing) {
    for (const auto& c : JointAndPositionCases) {
        if (c.channel != TMotorChannel::mcPosition) continue;
        for (int s : TableSettings) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << s);
            TFigure figure;
            const TXyz before = figure.targets.Position;
            // Position commands go to the targets only; the skeleton gets no active frame.
            HandleMotorCommand(c.motor, s, figure.targets);
            for (int k = 0; k < 3; ++k) {
                if (k == c.component) {
                    ExpectPrinted(Component(figure.targets.Position, k), PrintedAt(c, s));
                } else {
                    EXPECT_EQ(Component(figure.targets.Position, k), Component(before, k));
                }
            }
            EXPECT_EQ(figure.owner.DeformCount, 0);
            EXPECT_FALSE(figure.skeleton.HasActiveFrame());
        }
    }
}

TEST(MotorCommand, MotorsWithoutChannelChangeNothing) {
    // Motors with no channel, including negative, large and INT32_MIN numbers, paired with
    // settings inside and outside 0..255.
    const std::int32_t motors[] = {4, 22, 23, 26, -1, 1000, std::numeric_limits<std::int32_t>::min()};
    const std::int32_t settings[] = {0, 127, 255, 300, -1000};
    for (std::int32_t m : motors) {
        for (std::int32_t s : settings) {
            SCOPED_TRACE(testing::Message() << "motor " << m << " setting " << s);
            TFigure figure;
            figure.skeleton.ActiveFrame();
            HandleMotorCommand(m, s, figure.targets);
            ExpectJunkExcept(figure, -1, -1);
            EXPECT_EQ(figure.owner.DeformCount, 0);
            EXPECT_EQ(figure.targets.PositionWrites, 0);
            EXPECT_EQ(figure.targets.BaseIndex, 5);
            EXPECT_EQ(figure.targets.StripIndex, 1);
            EXPECT_TRUE(figure.targets.Compositions.empty());
        }
    }
}

TEST(FaceCommand, StoresTheIndexAndComposesOnlyWhenItChanges) {
    using Compositions = std::vector<std::pair<std::int32_t, std::int32_t>>;
    struct Case {
        const char* name;
        int motor;
        std::int32_t setting;
        std::int32_t base, strip;  // afterwards; start-up state is 5 and 1
        Compositions composed;
    };
    // Every row fits r = |s − 127| / 32 rounded half to even, with motor 24 storing 5 − r as the
    // base and 25 storing 1 + r as the strip: 175 gives 48/32 = 1.5 → 2, base 3; 400 gives 273/32
    // ≈ 8.5 → 9, base −4 or strip 10, neither clamped. ComposeFace runs only when the stored value
    // changes.
    const Case cases[] = {
        {"24 at the low end of r = 0 keeps 5", 24, 111, 5, 1, {}},
        {"24 at 143 (0.5 ties to 0) keeps 5", 24, 143, 5, 1, {}},
        {"24 at 144 gives 4", 24, 144, 4, 1, {{4, 1}}},
        {"24 at 175 (1.5 ties to 2) gives 3", 24, 175, 3, 1, {{3, 1}}},
        {"24 at 0 gives 1", 24, 0, 1, 1, {{1, 1}}},
        {"24 at 255 gives 1", 24, 255, 1, 1, {{1, 1}}},
        {"25 at 127 keeps 1", 25, 127, 5, 1, {}},
        {"25 at 0 gives 5", 25, 0, 5, 5, {{5, 5}}},
        {"25 at 47 (2.5 ties to 2) gives 3", 25, 47, 5, 3, {{5, 3}}},
        {"25 at 208 gives 4", 25, 208, 5, 4, {{5, 4}}},
        {"25 at 400 stores 10, passed on as it is", 25, 400, 5, 10, {{5, 10}}},
        {"24 at 400 stores -4", 24, 400, -4, 1, {{-4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Face commands need no skeleton.
        TRecordingTargets targets(nullptr);
        HandleMotorCommand(c.motor, c.setting, targets);
        EXPECT_EQ(targets.BaseIndex, c.base);
        EXPECT_EQ(targets.StripIndex, c.strip);
        EXPECT_EQ(targets.Compositions, c.composed);
        EXPECT_EQ(targets.PositionWrites, 0);
    }
}

TEST(FaceCommand, RepeatedCommandComposesOnce) {
    // 25 at 255 and at 0 both give r = 4 (128/32 and 127/32 ≈ 3.97), so only the first composes;
    // 24 at 0 and at 255 both give base 1, so only the first of those composes, with the current
    // strip 5.
    TRecordingTargets targets(nullptr);
    HandleMotorCommand(25, 255, targets);
    HandleMotorCommand(25, 0, targets);  // the same r
    HandleMotorCommand(24, 0, targets);
    HandleMotorCommand(24, 255, targets);
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{5, 5}, {1, 5}};
    EXPECT_EQ(targets.Compositions, expected);
}

TEST(FaceCommand, FailedCompositionKeepsTheNewIndex) {
    TRecordingTargets targets(nullptr);
    targets.ComposeFails = true;
    // The index is stored before ComposeFace throws, and the ETexture reaches the caller.
    EXPECT_THROW(HandleMotorCommand(24, 0, targets), ETexture);
    EXPECT_EQ(targets.BaseIndex, 1);
    // Unchanged now, so the same command no longer composes (or fails).
    EXPECT_NO_THROW(HandleMotorCommand(24, 0, targets));
    EXPECT_EQ(targets.Compositions.size(), 1u);
}

// A joint command whose rotation entry does not exist does nothing at all: it makes no active
// frame, writes nothing and deforms nothing.
TEST(JointCommand, MissingEntryChangesNothing) {
    {
        SCOPED_TRACE("skeleton without frames");
        TCountingOwner owner;
        TSkeleton skeleton(&owner);
        TRecordingTargets targets(&skeleton);
        // With no frames at all no bone entry exists, so nothing is made or deformed.
        for (int motor : {0, 3, 19, 21}) HandleMotorCommand(motor, 200, targets);
        EXPECT_FALSE(skeleton.HasActiveFrame());
        EXPECT_EQ(owner.DeformCount, 0);
    }
    {
        SCOPED_TRACE("no skeleton");
        TRecordingTargets targets(nullptr);
        EXPECT_NO_THROW(HandleMotorCommand(3, 200, targets));
    }
    {
        SCOPED_TRACE("stored frame shorter than the bone index, no active frame yet");
        TFigure figure(13);                           // entries 0..12
        HandleMotorCommand(3, 200, figure.targets);   // bone 13
        HandleMotorCommand(11, 200, figure.targets);  // bone 25
        EXPECT_FALSE(figure.skeleton.HasActiveFrame());
        EXPECT_EQ(figure.owner.DeformCount, 0);
        HandleMotorCommand(7, 255, figure.targets);  // bone 8 exists
        EXPECT_EQ(figure.owner.DeformCount, 1);
        // Motor 7 at 255 gives (255 − 127)/128 · π/2 = π/2 for bone 8's x.
        ExpectPrinted(figure.ActiveRotations().ItemAt(8).x, "1.570796");
    }
    {
        SCOPED_TRACE("active frame shorter than the bone index");
        TFigure figure(26);  // entries 0..25
        TAffineVectorList& rotations = figure.ActiveRotations();
        rotations.Resize(25);                       // the active frame loses entry 25 after it was made
        HandleMotorCommand(11, 0, figure.targets);  // bone 25
        // The short list is not extended to reach the bone.
        EXPECT_EQ(rotations.Count(), 25);
        EXPECT_EQ(figure.owner.DeformCount, 0);
        HandleMotorCommand(5, 0, figure.targets);  // bone 11 exists
        EXPECT_EQ(figure.owner.DeformCount, 1);
    }
}

}  // namespace
}  // namespace kzmv
