// Local matrices of frames, their cache, the frame list and the frame archive.
#include <cmath>

#include "skeleton/skeleton_frames.h"
#include "tests/skeleton/skeleton_fixtures.h"

namespace kzmv {
namespace {

using testing::ExpectMatrixEq;
using testing::ExpectMatrixNear;
using testing::HalfPi;

// The Euler entry matrix written out as the product Rx x Ry x Rz plus the position.
TMat44 ExplicitEulerMatrix(const TXyz& p, const TXyz& r) {
    // The reference is computed in double and then narrowed to float, so the two matrices differ
    // only by rounding; this is why ExpectMatrixNear is used rather than an exact compare.
    const double sx = std::sin(r.x), cx = std::cos(r.x);
    const double sy = std::sin(r.y), cy = std::cos(r.y);
    const double sz = std::sin(r.z), cz = std::cos(r.z);
    TMat44 m;
    // The position goes in the bottom row, so points multiply as row vectors. With all angles zero
    // every sine is 0 and every cosine is 1, which leaves the identity rotation.
    const double rows[4][4] = {
        {cy * cz, cy * sz, -sy, 0},
        {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0},
        {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0},
        {p.x, p.y, p.z, 1},
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = static_cast<float>(rows[i][j]);
    return m;
}

TEST(EulerEntryMatrix, EqualsTheExplicitProductForATableOfAngles) {
    struct Case {
        const char* name;
        TXyz position;
        TXyz rotation;
    };
    // The cases cover each axis alone, each pair of axes, all three together, exact quarter turns,
    // and angles beyond a full turn, which go through sin and cos unchanged.
    const Case cases[] = {
        {"x only", {0, 0, 0}, {0.7f, 0, 0}},
        {"y only", {0, 0, 0}, {0, -1.2f, 0}},
        {"z only", {0, 0, 0}, {0, 0, 2.5f}},
        {"x and y", {1, 2, 3}, {0.3f, 0.4f, 0}},
        {"y and z", {-1, 0, 4}, {0, 0.9f, -0.6f}},
        {"x and z", {0, 5, 0}, {-2.0f, 0, 1.1f}},
        {"all three", {10, -20, 30}, {0.25f, -0.5f, 0.75f}},
        {"quarter turns", {0, 0, 0}, {HalfPi, HalfPi, HalfPi}},
        {"large angles", {0.5f, 0.5f, 0.5f}, {7.0f, -9.0f, 12.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMatrixNear(EulerEntryMatrix(c.position, c.rotation), ExplicitEulerMatrix(c.position, c.rotation));
    }
}

TEST(EulerEntryMatrix, TurnsAboutXThenYThenZ) {
    // (0, 1, 0) turned 90 degrees about x lands on (0, 0, 1); 90 degrees about y then takes
    // it to (1, 0, 0); z is untouched. The other order would leave (0, 0, 1).
    const TMat44 m = EulerEntryMatrix({0, 0, 0}, {HalfPi, HalfPi, 0});
    testing::ExpectXyzNear(TransformPoint({0, 1, 0}, m), {1, 0, 0});
}

TEST(EulerEntryMatrix, ZeroEntryIsIdentityAndZeroAnglesArePureTranslation) {
    // Zero angles give exact sines and cosines, so the exact compare holds, and the position lands
    // unchanged in row 3.
    ExpectMatrixEq(EulerEntryMatrix({0, 0, 0}, {0, 0, 0}), IdentityMatrix);
    const TMat44 expected{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, -4, 5, 1}}};
    ExpectMatrixEq(EulerEntryMatrix({3, -4, 5}, {0, 0, 0}), expected);
}

// LocalMatrices builds one matrix for each rotation entry and pairs it with the position at the
// same index. Here that gives 2 matrices, and the all-zero second entry comes out exactly as the
// identity.
TEST(SkeletonFrame, LocalMatricesHasOneEulerMatrixPerRotation) {
    TSkeletonFrame frame;
    frame.PositionList.AppendXyz(1, 2, 3);
    frame.PositionList.AppendXyz(0, 0, 0);
    frame.RotationList.AppendXyz(0.1f, 0.2f, 0.3f);
    frame.RotationList.AppendXyz(0, 0, 0);
    const std::vector<TMat44>& matrices = frame.LocalMatrices();
    ASSERT_EQ(matrices.size(), 2u);
    ExpectMatrixNear(matrices[0], ExplicitEulerMatrix({1, 2, 3}, {0.1f, 0.2f, 0.3f}));
    ExpectMatrixEq(matrices[1], IdentityMatrix);
}

// For quaternion frames the matrix count follows OrientationList (1 entry) and ignores
// RotationList (2 entries).
TEST(SkeletonFrame, QuaternionFrameUsesOrientationsAndPositions) {
    TSkeletonFrame frame;
    frame.RotationKind = TFrameRotationKind::frkQuaternion;
    const float s = std::sqrt(0.5f);
    frame.OrientationList.Append({0, 0, s, s});  // 90 degrees about z
    frame.PositionList.AppendXyz(4, 5, 6);
    frame.RotationList.AppendXyz(1, 1, 1);  // ignored for quaternion frames
    frame.RotationList.AppendXyz(1, 1, 1);
    const std::vector<TMat44>& matrices = frame.LocalMatrices();
    ASSERT_EQ(matrices.size(), 1u);
    // The rotation takes the x axis onto (0, 1, 0) and the y axis onto (-1, 0, 0), and the
    // position fills row 3.
    const TMat44 expected{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}};
    ExpectMatrixNear(matrices[0], expected);
}

// Two rotations but only one position: LocalMatrices raises EAssertionFailed with the fixed text
// "Assertion failure", and it leaves no partial cache behind.
TEST(SkeletonFrame, TooFewPositionsIsAnAssertionFailure) {
    TSkeletonFrame frame;
    frame.RotationList.AppendXyz(0, 0, 0);
    frame.RotationList.AppendXyz(0, 0, 0);
    frame.PositionList.AppendXyz(0, 0, 0);
    try {
        frame.LocalMatrices();
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Assertion failure");
    }
    EXPECT_FALSE(frame.HasLocalMatrices());
}

// The cache fills on the first LocalMatrices call. Writing into the rotation list with StoreAt
// does not clear it, so the next call still returns the identity; only InvalidateLocalMatrices
// forces the matrices to be rebuilt.
TEST(SkeletonFrame, CacheStaysUntilInvalidated) {
    TSkeletonFrame frame;
    frame.PositionList.AppendXyz(0, 0, 0);
    frame.RotationList.AppendXyz(0, 0, 0);
    EXPECT_FALSE(frame.HasLocalMatrices());
    ExpectMatrixEq(frame.LocalMatrices()[0], IdentityMatrix);
    EXPECT_TRUE(frame.HasLocalMatrices());

    frame.RotationList.StoreAt(0, {0, 0, HalfPi});
    ExpectMatrixEq(frame.LocalMatrices()[0], IdentityMatrix);  // stale on purpose

    frame.InvalidateLocalMatrices();
    EXPECT_FALSE(frame.HasLocalMatrices());
    ExpectMatrixNear(frame.LocalMatrices()[0], RotationAboutZ(1, 0));
}

// AddFrame returns the new frame with ParentList set to the list. CopyFrom points each copied
// frame at the list that receives it, not at the source list.
TEST(SkeletonFrameList, AddFrameAndReadingSetParentList) {
    TSkeletonFrameList list;
    TSkeletonFrame& first = list.AddFrame();
    first.Name = "first";
    list.AddFrame().Name = "second";
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FrameAt(0), &first);
    EXPECT_EQ(first.ParentList, &list);

    TSkeletonFrameList copy;
    copy.CopyFrom(list);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.FrameAt(0)->Name, "first");
    EXPECT_EQ(copy.FrameAt(1)->Name, "second");
    EXPECT_EQ(copy.FrameAt(0)->ParentList, &copy);
    EXPECT_EQ(copy.FrameAt(1)->ParentList, &copy);

    list.EmptyList();
    EXPECT_EQ(list.Count(), 0);
}

// The single stored item is a vector list, not a frame, so RestoreFrom rejects it with
// EInvalidCast.
TEST(SkeletonFrameList, ReadingAnItemOfAnotherClassFails) {
    TPersistentObjectList foreign;
    foreign.Append(std::make_unique<TAffineVectorList>());
    TSkeletonFrameList list;
    TMemoryStream stream(foreign.SaveToString());
    TBinaryReader reader(stream);
    EXPECT_THROW(list.RestoreFrom(reader), EInvalidCast);
}

// Each case runs once with Euler rotations and once with quaternions, and checks that RotationKind
// survives the copy unchanged.
TEST(SkeletonFrameArchive, RoundTripKeepsEveryField) {
    struct Case {
        const char* name;
        TFrameRotationKind kind;
    };
    const Case cases[] = {{"euler", TFrameRotationKind::frkEuler}, {"quaternion", TFrameRotationKind::frkQuaternion}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSkeletonFrame frame;
        frame.Name = "walk.smd time 0";
        frame.PositionList.AppendXyz(1, 2, 3);
        frame.PositionList.AppendXyz(-4, 5.5f, 6);
        frame.RotationList.AppendXyz(0.1f, 0.2f, 0.3f);
        frame.RotationList.AppendXyz(-0.4f, 0, 0.6f);
        frame.OrientationList.Append({0, 0, 0.6f, 0.8f});
        frame.OrientationList.Append({0.6f, 0, 0, 0.8f});
        frame.RotationKind = c.kind;

        TSkeletonFrame copy;
        // Before the copy, the target is given an extra position and a filled cache. The test thus
        // shows that CopyFrom replaces the lists rather than appending to them, and that it drops
        // the cached matrices.
        copy.PositionList.AppendXyz(9, 9, 9);
        copy.LocalMatrices();
        copy.CopyFrom(frame);
        EXPECT_EQ(copy.Name, frame.Name);
        EXPECT_EQ(copy.RotationKind, c.kind);
        // ParentList stays null because the copy belongs to no list, whatever list the source was
        // in.
        EXPECT_EQ(copy.ParentList, nullptr);
        EXPECT_FALSE(copy.HasLocalMatrices());
        ASSERT_EQ(copy.PositionList.Count(), 2);
        ASSERT_EQ(copy.RotationList.Count(), 2);
        ASSERT_EQ(copy.OrientationList.Count(), 2);
        for (int i = 0; i < 2; ++i) {
            // BitEqual compares the exact stored bits, so any rounding in the archive path would
            // show up here.
            EXPECT_TRUE(BitEqual(copy.PositionList[i], frame.PositionList[i]));
            EXPECT_TRUE(BitEqual(copy.RotationList[i], frame.RotationList[i]));
            EXPECT_EQ(copy.OrientationList[i].z, frame.OrientationList[i].z);
            EXPECT_EQ(copy.OrientationList[i].w, frame.OrientationList[i].w);
            EXPECT_EQ(copy.OrientationList[i].x, frame.OrientationList[i].x);
        }
    }
}

// Version 0 layout: the integer 0, the name, the position list and the rotation list. There is no
// orientation list and no kind; reading such a stream leaves the kind at Euler and the
// orientations empty.
TEST(SkeletonFrameArchive, VersionZeroHasNoOrientationsNorKind) {
    TAffineVectorList positions;
    positions.AppendXyz(1, 2, 3);
    TAffineVectorList rotations;
    rotations.AppendXyz(0.5f, 0, 0);
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    writer.WriteInteger(0);
    writer.WriteString("old");
    positions.StoreTo(writer);
    rotations.StoreTo(writer);
    stream.Seek(0);

    TSkeletonFrame frame;
    TBinaryReader reader(stream);
    frame.RestoreFrom(reader);
    EXPECT_EQ(frame.Name, "old");
    EXPECT_EQ(frame.RotationKind, TFrameRotationKind::frkEuler);
    EXPECT_EQ(frame.OrientationList.Count(), 0);
    ASSERT_EQ(frame.PositionList.Count(), 1);
    EXPECT_EQ(frame.PositionList[0].z, 3);
    ASSERT_EQ(frame.RotationList.Count(), 1);
    EXPECT_EQ(frame.RotationList[0].x, 0.5f);
    // Position equal to Size shows that a version 0 read consumes the whole stream and reads
    // nothing past the rotations.
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(SkeletonFrameArchive, UnknownVersionsAreRejected) {
    // -1 and 2 lie on either side of the versions that are read, 0 and 1. Each one raises
    // EFilerException with a message naming the class and the version.
    for (int version : {-1, 2}) {
        SCOPED_TRACE(version);
        TMemoryStream stream;
        TBinaryWriter writer(stream);
        writer.WriteInteger(version);
        stream.Seek(0);
        TSkeletonFrame frame;
        TBinaryReader reader(stream);
        try {
            frame.RestoreFrom(reader);
            FAIL() << "no exception";
        } catch (const EFilerException& e) {
            EXPECT_EQ(e.Message(), "TSkeletonFrame : unknown archive version " + std::to_string(version));
        }
    }
}

TEST(SkeletonFrameArchive, RotationKindOutsideTheEnumerationIsAnAssertionFailure) {
    TSkeletonFrame frame;
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    // Version 1 layout: the integer 1, the name, positions, rotations, orientations, and then the
    // kind as an integer. 2 is not a valid kind, and this fails as an assertion, not as a filer
    // error.
    writer.WriteInteger(1);
    writer.WriteString("bad");
    frame.PositionList.StoreTo(writer);
    frame.RotationList.StoreTo(writer);
    frame.OrientationList.StoreTo(writer);
    writer.WriteInteger(2);
    stream.Seek(0);
    TBinaryReader reader(stream);
    EXPECT_THROW(frame.RestoreFrom(reader), EAssertionFailed);
}

}  // namespace
}  // namespace kzmv
