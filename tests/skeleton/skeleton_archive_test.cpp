// Archives of bones, bone trees, colliders and whole skeletons: round trips field by field and
// the versions each class accepts.
#include <functional>

#include "skeleton/skeleton.h"
#include "tests/skeleton/skeleton_fixtures.h"

namespace kzmv {
namespace {

using testing::BuildFourBones;
using testing::ExpectMatrixEq;

// Compares two bone subtrees field by field and checks the copy's links.
void ExpectSameTree(const TSkeletonBoneList& copy, const TSkeletonBoneList& original, const TSkeleton* skeleton) {
    // The count is asserted first, so that this level stops before it could index bones the copy
    // lacks. The function then recurses, checking at each depth the class name, the Parent link
    // into the copy and the OwningSkeleton (null for a detached duplicate).
    ASSERT_EQ(copy.Count(), original.Count());
    EXPECT_EQ(copy.OwningSkeleton, skeleton);
    for (int i = 0; i < original.Count(); ++i) {
        const TSkeletonBone& c = *copy.BoneAt(i);
        const TSkeletonBone& o = *original.BoneAt(i);
        SCOPED_TRACE(o.Name);
        EXPECT_EQ(std::string(c.ClassName()), "TSkeletonBone");
        EXPECT_EQ(c.Name, o.Name);
        EXPECT_EQ(c.NodeId, o.NodeId);
        EXPECT_EQ(c.DrawColor, o.DrawColor);
        EXPECT_EQ(c.Parent, &copy);
        ExpectSameTree(c, o, skeleton);
    }
}

// The writer produces the bytes and the stream is rewound before reading. The check passes only if
// an EFilerException arrives with exactly the given message; returning normally counts as a
// failure.
void ExpectVersionError(const std::function<void(TBinaryReader&)>& read,
                        const std::function<void(TBinaryWriter&)>& write, const std::string& message) {
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    write(writer);
    stream.Seek(0);
    TBinaryReader reader(stream);
    try {
        read(reader);
        FAIL() << "no exception";
    } catch (const EFilerException& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

// Writes an item list with no items, which is what every bone class reads first: the integer 0,
// then a list start and a list end.
void WriteEmptyObjectList(TBinaryWriter& writer) {
    writer.WriteInteger(0);
    writer.WriteListBegin();
    writer.WriteListEnd();
}

TEST(BoneArchive, BoneTreeRoundTrip) {
    TSkeleton source;
    BuildFourBones(source);
    // C gets a non-default colour, and a second top-level bone is added, so that both colour and
    // sibling order are carried through the copy.
    source.RootBoneList.FindBoneByName("C")->DrawColor = 0x80FF4020u;
    source.RootBoneList.AddBone(9, "second top");

    TSkeleton target;
    target.RootBoneList.AddBone(1, "old");
    target.RootBoneList.CopyFrom(source.RootBoneList);
    ExpectSameTree(target.RootBoneList, source.RootBoneList, &target);
    // The old bone is gone: the root list, the four fixture bones and "second top" give 6.
    EXPECT_EQ(target.RootBoneList.CountBones(), 6);
}

TEST(BoneArchive, SingleBoneDuplicateKeepsItsChildren) {
    TSkeleton source;
    BuildFourBones(source);
    const TSkeletonBone& a = *source.RootBoneList.BoneAt(0);
    // DuplicateOf copies the bone together with its whole subtree, but attaches it nowhere: Parent
    // and OwningSkeleton are both null.
    auto copy = DuplicateOf(a);
    EXPECT_EQ(copy->Name, "A");
    EXPECT_EQ(copy->NodeId, 0);
    EXPECT_EQ(copy->Parent, nullptr);
    ExpectSameTree(*copy, a, nullptr);
}

TEST(BoneArchive, UnknownVersionsAreRejected) {
    struct Case {
        const char* name;
        std::function<void(TBinaryReader&)> read;
        std::function<void(TBinaryWriter&)> write;
        const char* message;
    };
    TSkeletonBoneList list;
    TSkeletonRootBoneList root;
    TSkeletonBone bone;
    const Case cases[] = {
        {"bone list", [&](TBinaryReader& r) { list.RestoreFrom(r); },
         [](TBinaryWriter& w) {
             WriteEmptyObjectList(w);
             w.WriteInteger(1);
         },
         "TSkeletonBoneList : unknown archive version 1"},
        {"root bone list", [&](TBinaryReader& r) { root.RestoreFrom(r); },
         [](TBinaryWriter& w) {
             // Layouts nest, with the item list and its version 0 written before the derived
             // class's own version. The root bone list therefore reads the bone list's 0 first and
             // fails only on the 2.
             WriteEmptyObjectList(w);
             w.WriteInteger(0);
             w.WriteInteger(2);
         },
         "TSkeletonRootBoneList : unknown archive version 2"},
        {"bone", [&](TBinaryReader& r) { bone.RestoreFrom(r); },
         [](TBinaryWriter& w) {
             WriteEmptyObjectList(w);
             w.WriteInteger(0);
             w.WriteInteger(-1);
         },
         "TSkeletonBone : unknown archive version -1"},
        {"collider", [](TBinaryReader& r) { TSkeletonCollider().RestoreFrom(r); },
         [](TBinaryWriter& w) { w.WriteInteger(1); }, "TSkeletonCollider : unknown archive version 1"},
        {"skeleton", [](TBinaryReader& r) { TSkeleton().RestoreFrom(r); }, [](TBinaryWriter& w) { w.WriteInteger(2); },
         "TSkeleton : unknown archive version 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVersionError(c.read, c.write, c.message);
    }
}

TEST(SkeletonArchive, WithoutCollidersIsVersionZero) {
    TSkeleton source;
    BuildFourBones(source);
    source.StoredFrames.AddFrame().Name = "second";
    TMemoryStream stream(source.SaveToString());
    TBinaryReader reader(stream);
    // With no colliders, a saved skeleton starts with version 0.
    EXPECT_EQ(reader.ReadInteger(), 0);

    TSkeleton target;
    target.RootBoneList.AddBone(0, "old");
    // The target starts with its own bone, a collider tied to that bone, and a lookup table built
    // by this LookupBone call; CopyFrom must replace all three.
    target.ColliderList.AddCollider().ColliderBone = target.LookupBone(0);
    target.CopyFrom(source);
    ExpectSameTree(target.RootBoneList, source.RootBoneList, &target);
    ASSERT_EQ(target.StoredFrames.Count(), 2);
    EXPECT_EQ(target.StoredFrames.FrameAt(0)->Name, "bind");
    EXPECT_EQ(target.StoredFrames.FrameAt(1)->Name, "second");
    EXPECT_EQ(target.StoredFrames.FrameAt(0)->ParentList, &target.StoredFrames);
    const TSkeletonFrame& frame = *target.StoredFrames.FrameAt(0);
    const TSkeletonFrame& original = *source.StoredFrames.FrameAt(0);
    ASSERT_EQ(frame.PositionList.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(BitEqual(frame.PositionList[i], original.PositionList[i]));
        EXPECT_TRUE(BitEqual(frame.RotationList[i], original.RotationList[i]));
    }
    EXPECT_EQ(target.ColliderList.Count(), 0);
    // The lookup table was built from the old bones: reading dropped it.
    EXPECT_EQ(target.LookupBone(2), target.RootBoneList.FindBoneByName("C"));
}

// Once there are colliders the archive becomes version 1. A collider is stored with its bone's
// NodeId, and reading links it back to the bone with that NodeId in the new tree, here C with
// NodeId 2.
TEST(SkeletonArchive, WithCollidersIsVersionOneAndRelinksBones) {
    TSkeleton source;
    BuildFourBones(source);
    TSkeletonCollider& onBone = source.ColliderList.AddCollider();
    onBone.ColliderBone = source.LookupBone(2);
    onBone.ColliderLocalMatrix = TMat44{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}}};
    TSkeletonCollider& free = source.ColliderList.AddCollider();
    free.ColliderLocalMatrix.m[3][1] = -3;
    TMemoryStream stream(source.SaveToString());
    TBinaryReader reader(stream);
    EXPECT_EQ(reader.ReadInteger(), 1);

    TSkeleton target;
    target.CopyFrom(source);
    ASSERT_EQ(target.ColliderList.Count(), 2);
    const TSkeletonCollider& first = *target.ColliderList.ColliderAt(0);
    const TSkeletonCollider& second = *target.ColliderList.ColliderAt(1);
    EXPECT_EQ(first.Owner, &target.ColliderList);
    EXPECT_EQ(first.BoneNodeIdRead, 2);
    EXPECT_EQ(first.ColliderBone, target.RootBoneList.FindBoneByName("C"));
    ExpectMatrixEq(first.ColliderLocalMatrix, onBone.ColliderLocalMatrix);
    EXPECT_EQ(second.Owner, &target.ColliderList);
    // A collider with no bone is stored as -1, and after reading it stays unlinked.
    EXPECT_EQ(second.BoneNodeIdRead, -1);
    EXPECT_EQ(second.ColliderBone, nullptr);
    ExpectMatrixEq(second.ColliderLocalMatrix, free.ColliderLocalMatrix);
    EXPECT_TRUE(second.FollowsBone);
    ExpectSameTree(target.RootBoneList, source.RootBoneList, &target);
}

// A collider list copied on its own still reads NodeId 1, but it has no skeleton to search for
// that bone, so ColliderBone stays null.
TEST(SkeletonArchive, ColliderListOutsideASkeletonKeepsNoBone) {
    TSkeleton source;
    BuildFourBones(source);
    source.ColliderList.AddCollider().ColliderBone = source.LookupBone(1);
    TSkeletonColliderList copy;
    copy.CopyFrom(source.ColliderList);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.ColliderAt(0)->BoneNodeIdRead, 1);
    EXPECT_EQ(copy.ColliderAt(0)->ColliderBone, nullptr);
    EXPECT_EQ(copy.ColliderAt(0)->Owner, &copy);
}

}  // namespace
}  // namespace kzmv
