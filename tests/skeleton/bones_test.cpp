// The bone tree: adding, searching, counting, pose matrices and the bone lookup table.
#include "skeleton/skeleton.h"
#include "tests/skeleton/skeleton_fixtures.h"

namespace kzmv {
namespace {

using testing::BuildFourBones;
using testing::ExpectMatrixEq;
using testing::ExpectXyzNear;
using testing::Origin;

TEST(SkeletonBoneList, AddBoneLinksParentAndSkeleton) {
    TSkeleton skeleton;
    TSkeletonBone& top = skeleton.RootBoneList.AddBone(4, "top");
    TSkeletonBone& child = top.AddBone(7, "child");
    EXPECT_EQ(skeleton.RootBoneList.OwningSkeleton, &skeleton);
    EXPECT_EQ(top.Parent, &skeleton.RootBoneList);
    EXPECT_EQ(top.OwningSkeleton, &skeleton);
    EXPECT_EQ(child.Parent, &top);
    EXPECT_EQ(child.OwningSkeleton, &skeleton);
    EXPECT_EQ(skeleton.RootBoneList.BoneAt(0), &top);
    EXPECT_EQ(top.BoneAt(0), &child);
    EXPECT_EQ(child.NodeId, 7);
    EXPECT_EQ(child.Name, "child");
    EXPECT_EQ(child.DrawColor, 0xFFFFFFFFu);
    ExpectMatrixEq(child.PoseMatrix, IdentityMatrix);
}

// CountBones counts the list it is called on as well as every bone below it, so an empty root list
// gives 1. With the fixture, the root list gives 5 and the first top-level bone gives 4, so all
// four fixture bones sit in that one bone's subtree.
TEST(SkeletonBoneList, CountBonesCountsTheListItself) {
    TSkeleton empty;
    EXPECT_EQ(empty.RootBoneList.CountBones(), 1);

    TSkeleton four;
    BuildFourBones(four);
    EXPECT_EQ(four.RootBoneList.CountBones(), 5);
    EXPECT_EQ(four.RootBoneList.BoneAt(0)->CountBones(), 4);

    // 27 bones, as many as the figure has: a chain of 13 and a tree of 14.
    TSkeleton figure;
    TSkeletonBoneList* parent = &figure.RootBoneList;
    // Each pass rebinds parent to the bone just added, so NodeIds 0 to 12 form one chain in which
    // each bone is the only child of the one before it.
    for (int i = 0; i < 13; ++i) parent = &parent->AddBone(i);
    TSkeletonBone& hub = figure.RootBoneList.AddBone(13);
    for (int i = 14; i < 27; ++i) hub.AddBone(i);
    // 13 chain bones, plus the hub, plus its 13 children with NodeIds 14 to 26, make 27 bones; the
    // root list itself brings the count to 28.
    EXPECT_EQ(figure.RootBoneList.CountBones(), 28);
}

// FindBoneByNodeId walks depth-first in pre-order and returns the first match, counting the bone
// it starts from. For NodeId 7, Y (a child of X) is reached before Z, which is the opposite of
// LookupBone's rule further down.
TEST(SkeletonBoneList, FindBoneByNodeIdReturnsTheFirstInPreOrder) {
    // root list: X(5) with child Y(7); Z(7); Z's child W(9)
    TSkeleton skeleton;
    TSkeletonBone& x = skeleton.RootBoneList.AddBone(5, "X");
    TSkeletonBone& y = x.AddBone(7, "Y");
    TSkeletonBone& z = skeleton.RootBoneList.AddBone(7, "Z");
    TSkeletonBone& w = z.AddBone(9, "W");
    struct Case {
        const char* name;
        TSkeletonBoneList* start;
        int nodeId;
        TSkeletonBone* expected;
    };
    const Case cases[] = {
        {"top-level bone", &skeleton.RootBoneList, 5, &x},
        {"duplicate id: child of the first top-level bone wins", &skeleton.RootBoneList, 7, &y},
        {"deep bone", &skeleton.RootBoneList, 9, &w},
        {"unknown id", &skeleton.RootBoneList, 8, nullptr},
        {"a bone finds itself", &z, 7, &z},
        {"a bone searches only its subtree", &z, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.start->FindBoneByNodeId(c.nodeId), c.expected);
    }
}

TEST(SkeletonBoneList, FindBoneByNameIsCaseSensitive) {
    TSkeleton skeleton;
    TSkeletonBone& root = skeleton.RootBoneList.AddBone(1, "root");
    TSkeletonBone& body = root.AddBone(2, "down_body");
    root.AddBone(3, "down_body");
    EXPECT_EQ(skeleton.RootBoneList.FindBoneByName("root"), &root);
    EXPECT_EQ(skeleton.RootBoneList.FindBoneByName("Root"), nullptr);
    // Two bones share the name down_body; the search returns the first in pre-order, the one with
    // NodeId 2.
    EXPECT_EQ(skeleton.RootBoneList.FindBoneByName("down_body"), &body);
    EXPECT_EQ(skeleton.RootBoneList.FindBoneByName(""), nullptr);
}

// PoseMatrix holds model-space results only after UpdatePoseMatrices has run over the tree. Each
// bone's origin is read from its pose matrix through Origin and compared with the position the
// fixture frame places it at.
TEST(SkeletonBoneList, PoseMatricesPlaceEveryOriginInModelSpace) {
    TSkeleton skeleton;
    BuildFourBones(skeleton);
    skeleton.RootBoneList.UpdatePoseMatrices();
    EXPECT_TRUE(skeleton.HasActiveFrame());
    struct Case {
        const char* name;
        TXyz origin;
    };
    const Case cases[] = {{"A", {1, 0, 0}}, {"B", {1, 2, 0}}, {"C", {-2, 2, 0}}, {"D", {1, 0, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectXyzNear(Origin(skeleton.RootBoneList.FindBoneByName(c.name)->PoseMatrix), c.origin);
    }
    // C's y axis: turned onto z by C, moved by C, B and A, turned onto -x by A.
    const TSkeletonBone* c = skeleton.RootBoneList.FindBoneByName("C");
    ExpectXyzNear(TransformPoint({0, 1, 0}, c->PoseMatrix), {-2, 2, 1});
    // D's x axis: turned onto -z by D, then A leaves z alone.
    const TSkeletonBone* d = skeleton.RootBoneList.FindBoneByName("D");
    ExpectXyzNear(TransformPoint({1, 0, 0}, d->PoseMatrix), {1, 0, 4});
    // The root list's own PoseMatrix stays the identity, so top-level bones are placed by their
    // frame entry alone.
    ExpectMatrixEq(skeleton.RootBoneList.PoseMatrix, IdentityMatrix);
}

TEST(SkeletonBoneList, TopLevelPoseIsItsLocalMatrix) {
    TSkeleton skeleton;
    BuildFourBones(skeleton);
    skeleton.RootBoneList.UpdatePoseMatrices();
    // A top-level bone has no parent bone to combine with. Its pose is therefore exactly its own
    // local matrix, and the first bone's NodeId 0 selects entry 0.
    ExpectMatrixEq(skeleton.RootBoneList.BoneAt(0)->PoseMatrix, skeleton.ActiveFrame().LocalMatrices()[0]);
}

// NodeId 40 lies past the frame's entries and NodeId -1 comes before them. Neither of these raises
// an error: both bones copy B's pose unchanged.
TEST(SkeletonBoneList, BoneWithoutFrameEntryFollowsItsParent) {
    TSkeleton skeleton;
    BuildFourBones(skeleton);
    TSkeletonBone& b = *skeleton.RootBoneList.FindBoneByName("B");
    TSkeletonBone& beyond = b.AddBone(40, "beyond");
    TSkeletonBone& negative = b.AddBone(-1, "negative");
    skeleton.RootBoneList.UpdatePoseMatrices();
    ExpectMatrixEq(beyond.PoseMatrix, b.PoseMatrix);
    ExpectMatrixEq(negative.PoseMatrix, b.PoseMatrix);
}

TEST(SkeletonBoneList, BoneOutsideASkeletonTakesTheIdentity) {
    TSkeletonRootBoneList list;
    TSkeletonBone& bone = list.AddBone(0, "alone");
    // The matrix is set to zero first, so the identity check can only pass if UpdatePoseMatrices
    // actually wrote it.
    bone.PoseMatrix = ZeroMatrix;
    // This list belongs to no skeleton, so there is no frame to read, and every bone takes the
    // identity.
    list.UpdatePoseMatrices();
    ExpectMatrixEq(bone.PoseMatrix, IdentityMatrix);
}

TEST(SkeletonBone, FreeAllItemsResetsNodeIdAndName) {
    TSkeleton skeleton;
    TSkeletonBone& bone = skeleton.RootBoneList.AddBone(3, "arm");
    bone.AddBone(4, "hand");
    // FreeAllItems removes the children and also resets the bone's own NodeId to 0 and its Name to
    // empty.
    bone.FreeAllItems();
    EXPECT_EQ(bone.Count(), 0);
    EXPECT_EQ(bone.NodeId, 0);
    EXPECT_EQ(bone.Name, "");
}

// The lookup table is filled in pre-order: X, Y, Z, first. A later bone overwrites an earlier one
// in the same slot, so slot 7 ends up holding Z rather than Y.
TEST(LookupBone, FindsBonesByNodeIdAndTheLastOfDuplicates) {
    TSkeleton skeleton;
    TSkeletonBone& x = skeleton.RootBoneList.AddBone(5, "X");
    x.AddBone(7, "Y");
    TSkeletonBone& z = skeleton.RootBoneList.AddBone(7, "Z");
    TSkeletonBone& first = z.AddBone(0, "first");
    EXPECT_EQ(skeleton.LookupBone(7), &z);
    EXPECT_EQ(skeleton.LookupBone(5), &x);
    EXPECT_EQ(skeleton.LookupBone(0), &first);
    // Slot 3 lies inside the table, which runs up to the largest NodeId (7), but no bone has
    // NodeId 3, so the answer is null rather than an error.
    EXPECT_EQ(skeleton.LookupBone(3), nullptr);  // a slot no bone filled
    EXPECT_EQ(skeleton.RootBoneList.FindBoneByNodeId(7)->Name, "Y");
}

TEST(LookupBone, OutsideTheTableIsAListIndexError) {
    TSkeleton skeleton;
    BuildFourBones(skeleton);
    // The fixture's NodeIds end at 3, so 4 is just past the table, -1 is below it, and 1000 is far
    // beyond it. All three throw, and the message carries the NodeId that was asked for.
    for (int nodeId : {4, -1, 1000}) {
        SCOPED_TRACE(nodeId);
        try {
            skeleton.LookupBone(nodeId);
            FAIL() << "no exception";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(nodeId) + ")");
        }
    }
    TSkeleton empty;
    // A skeleton with no bones has an empty table, so even NodeId 0 throws.
    EXPECT_THROW(empty.LookupBone(0), EStringListError);
}

// The table is built on the first LookupBone call and is not updated by AddBone. NodeId 4
// therefore keeps throwing until ForgetBoneLookup drops the table and the next call rebuilds it.
TEST(LookupBone, TableIsKeptUntilForgotten) {
    TSkeleton skeleton;
    BuildFourBones(skeleton);
    EXPECT_EQ(skeleton.LookupBone(3)->Name, "D");
    TSkeletonBone& late = skeleton.RootBoneList.AddBone(4, "late");
    EXPECT_THROW(skeleton.LookupBone(4), EStringListError);
    skeleton.ForgetBoneLookup();
    EXPECT_EQ(skeleton.LookupBone(4), &late);
}

TEST(SkeletonBoneList, ReadingAnItemOfAnotherClassFails) {
    TPersistentObjectList foreign;
    foreign.Append(std::make_unique<TSkeletonFrame>());
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    // The stored list holds a frame, not a bone, followed by a trailing integer 0. Reading it as a
    // bone list must fail on the item's class with EInvalidCast.
    foreign.StoreTo(writer);
    writer.WriteInteger(0);
    stream.Seek(0);
    TSkeletonBoneList list;
    TBinaryReader reader(stream);
    EXPECT_THROW(list.RestoreFrom(reader), EInvalidCast);
}

}  // namespace
}  // namespace kzmv
