// Every way a read of SMD text can fail, with the exact class and message, and what stays.
#include <gtest/gtest.h>

#include <string>

#include "tests/model_files/smd_test_support.h"

namespace kzmv {
namespace {

using namespace smd_test;

// What the actor holds before the case's text is appended: nothing, a plain TMeshObject (over
// which the animation case expects an invalid class typecast), or the two-bone model from
// TwoBoneModel with its one stored frame.
enum class Owner { EmptyActor, ActorWithPlainMeshObject, ActorWithModel };

// One failing text: a name for SCOPED_TRACE, the actor it is appended to, and the class name and
// message that ErrorOf must report for it.
struct Case {
    const char* name;
    Owner owner;
    std::string text;
    const char* errorClass;
    std::string message;
};

// Two bones in six lines, so these take line indices 0 to 5 and a Frame placed after them takes 6
// to 8; the bounds indices in the messages below count from here.
const std::string Header = Lines({"version 1", "nodes", "  0 \"root\" -1", "  1 \"arm\" 0", "end", "skeleton"});
const std::string Frame = Lines({"time 0", "  0 0 0 0 0 0 0", "  1 1 0 0 0 0 0"});
// A one-bone corner of nine fields: bone, position, normal and texture coordinates.
const std::string Corner = "  0 0 0 0 0 0 1 0 0\r\n";

// A chain of `bones` bones and one frame with `boneLines` bone lines numbered from 0; the
// empty triangle list makes it a model.
std::string ChainModel(int bones, int boneLines) {
    std::string text = Lines({"version 1", "nodes"});
    // Node b names b-1 as its parent, so node 0 is top-level (-1) and each later bone hangs under
    // the one before.
    for (int b = 0; b < bones; ++b)
        text += std::to_string(b) + " \"b" + std::to_string(b) + "\" " + std::to_string(b - 1) + "\r\n";
    text += Lines({"end", "skeleton", "time 0"});
    // Every bone line carries position 1 2 3 and rotation 0.1 0.2 0.3, which the accepted 28-line
    // case reads back at entry 27; the numbers run past the last node when boneLines exceeds
    // bones.
    for (int b = 0; b < boneLines; ++b) text += std::to_string(b) + " 1 2 3 0.1 0.2 0.3\r\n";
    return text + Lines({"end", "triangles", "end"});
}

std::vector<Case> Cases() {
    return {
        {"empty text", Owner::EmptyActor, "", "EStringListError", "List index out of bounds (0)"},
        {"only the version line", Owner::EmptyActor, "version 1", "EStringListError", "List index out of bounds (1)"},
        {"version with a trailing blank", Owner::EmptyActor, Lines({"version 1 ", "nodes", "end"}), "Exception",
         "SMD version 1 required"},
        {"version 2", Owner::EmptyActor, Lines({"version 2", "nodes"}), "Exception", "SMD version 1 required"},
        {"nodes in capitals", Owner::EmptyActor, Lines({"version 1", "NODES"}), "Exception", "nodes not found"},
        {"animation without a model", Owner::EmptyActor, Header + Frame + "end\r\n", "Exception",
         "SMD is an animation, load model SMD first."},
        {"animation over a plain mesh object", Owner::ActorWithPlainMeshObject, Header + Frame + "end\r\n",
         "EInvalidCast", "Invalid class typecast"},
        {"no skeleton line after the nodes", Owner::EmptyActor,
         Lines({"version 1", "nodes", "0 \"a\" -1", "end", "", "skeleton", "triangles"}), "Exception",
         "skeleton not found"},
        {"text ends inside a skipped node list", Owner::ActorWithModel, Lines({"version 1", "nodes", "0 \"a\" -1"}),
         "EStringListError", "List index out of bounds (3)"},
        {"a triangles line inside the node list is a node line", Owner::EmptyActor,
         Lines({"version 1", "nodes", "triangles", "end"}), "EStringListError", "List index out of bounds (2)"},
        {"node line without a parent field", Owner::EmptyActor,
         Lines({"version 1", "nodes", "0 \"a\"", "end", "triangles"}), "EStringListError",
         "List index out of bounds (2)"},
        {"node number not an integer", Owner::EmptyActor,
         Lines({"version 1", "nodes", "x \"a\" -1", "end", "triangles"}), "EConvertError",
         "'x' is not a valid integer value"},
        {"parent number not an integer", Owner::EmptyActor,
         Lines({"version 1", "nodes", "0 \"a\" 1.5", "end", "triangles"}), "EConvertError",
         "'1.5' is not a valid integer value"},
        {"time without the blank", Owner::EmptyActor, Header + Lines({"time", "end", "triangles", "end"}), "Exception",
         "time not found, got: time"},
        {"time in capitals", Owner::EmptyActor, Header + Lines({"Time 0", "end", "triangles", "end"}), "Exception",
         "time not found, got: Time 0"},
        {"indented time line", Owner::EmptyActor, Header + Lines({" time 0", "end", "triangles", "end"}), "Exception",
         "time not found, got:  time 0"},
        {"bone line beginning with a minus", Owner::EmptyActor,
         Header + Frame + Lines({"-1 0 0 0 0 0 0", "end", "triangles", "end"}), "Exception",
         "time not found, got: -1 0 0 0 0 0 0"},
        {"bone line beginning with a tab", Owner::EmptyActor,
         Header + Frame + Lines({"\t1 0 0 0 0 0 0", "end", "triangles", "end"}), "Exception",
         "time not found, got: \t1 0 0 0 0 0 0"},
        {"empty line in the skeleton section", Owner::EmptyActor,
         Header + Frame + Lines({"", "end", "triangles", "end"}), "Exception", "time not found, got: "},
        {"text ends inside a frame block", Owner::ActorWithModel, Header + Frame, "EStringListError",
         "List index out of bounds (9)"},
        {"bone line with three fields", Owner::EmptyActor,
         Header + Lines({"time 0", "  0 1 2", "end", "triangles", "end"}), "EStringListError",
         "List index out of bounds (3)"},
        {"bone line with six fields", Owner::EmptyActor,
         Header + Lines({"time 0", "  0 1 2 3 4 5", "end", "triangles", "end"}), "EStringListError",
         "List index out of bounds (6)"},
        {"bone number not an integer", Owner::EmptyActor,
         Header + Lines({"time 0", "  0x1 0 0 0 0 0 0", "end", "triangles", "end"}), "EConvertError",
         "'0x1' is not a valid integer value"},
        {"29 bone lines for 27 bones", Owner::EmptyActor, ChainModel(27, 29), "EAssertionFailed",
         "Invalid number of bones in frame 1"},
        {"bone number far beyond the bones", Owner::EmptyActor,
         Header + Lines({"time 0", "2000000000 0 0 0 0 0 0", "end", "triangles", "end"}), "EAssertionFailed",
         "Invalid number of bones in frame 1"},
        {"second frame too long", Owner::EmptyActor,
         Header + Frame +
             Lines({"time 1", "0 0 0 0 0 0 0", "1 0 0 0 0 0 0", "1 0 0 0 0 0 0", "1 0 0 0 0 0 0", "end", "triangles",
                    "end"}),
         "EAssertionFailed", "Invalid number of bones in frame 2"},
        {"animation frame too long counts the stored frames", Owner::ActorWithModel,
         Header + Lines({"time 0", "0 0 0 0 0 0 0", "1 0 0 0 0 0 0", "2 0 0 0 0 0 0", "3 0 0 0 0 0 0", "end"}),
         "EAssertionFailed", "Invalid number of bones in frame 2"},
        {"text ends after the material line", Owner::EmptyActor, Header + Frame + Lines({"end", "triangles", "a.bmp"}),
         "EStringListError", "List index out of bounds (12)"},
        {"text ends after two corners", Owner::EmptyActor,
         Header + Frame + Lines({"end", "triangles", "a.bmp"}) + Corner + Corner, "EStringListError",
         "List index out of bounds (14)"},
        {"text ends without the triangle list's end", Owner::EmptyActor,
         Header + Frame + Lines({"end", "triangles", "a.bmp"}) + Corner + Corner + Corner, "EStringListError",
         "List index out of bounds (15)"},
        {"corner with eight fields", Owner::EmptyActor,
         Header + Frame + Lines({"end", "triangles", "a.bmp", "0 0 0 0 0 0 1 0", "end"}), "EStringListError",
         "List index out of bounds (8)"},
        {"corner bone not an integer", Owner::EmptyActor,
         Header + Frame + Lines({"end", "triangles", "a.bmp", "b 0 0 0 0 0 1 0 0", "end"}), "EConvertError",
         "'b' is not a valid integer value"},
        {"linked corner with fewer links than it counts", Owner::EmptyActor,
         Header + Frame + Lines({"end", "triangles", "a.bmp", "0 0 0 0 0 0 1 0 0 2 0 1.0", "end"}), "EStringListError",
         "List index out of bounds (12)"},
        {"linked corner count not an integer", Owner::EmptyActor,
         Header + Frame + Lines({"end", "triangles", "a.bmp", "0 0 0 0 0 0 1 0 0 one 0 1.0", "end"}), "EConvertError",
         "'one' is not a valid integer value"},
        {"an end among the corner lines", Owner::EmptyActor,
         Header + Frame + Lines({"end", "triangles", "a.bmp", "end"}), "EConvertError",
         "'end' is not a valid integer value"},
    };
}

// Each case starts from a fresh actor and appends its text, so an animation text is checked
// against whatever Owner put there first.
TEST(SmdReadErrors, EachFailsWithItsClassAndMessage) {
    RegisterModelFileFormats();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TActor actor;
        if (c.owner == Owner::ActorWithPlainMeshObject) actor.MeshObjects().Add<TMeshObject>();
        // Loading the two-bone model first gives a skeleton and one stored frame, so animation
        // texts get past the model check and fail further on.
        if (c.owner == Owner::ActorWithModel) LoadText(actor, "m.smd", TwoBoneModel(""));
        // ErrorOf catches only Exception and its subclasses; a case that raised nothing reports
        // "none" and fails both checks.
        const auto [errorClass, message] = ErrorOf([&] { AppendText(actor, "t.smd", c.text); });
        EXPECT_EQ(errorClass, c.errorClass);
        EXPECT_EQ(message, c.message);
    }
}

// 28 lines fill exactly CountBones entries for 27 bones (the bones plus the root list), the most a
// frame may hold; the 29-line case in Cases fails.
TEST(SmdReadErrors, TwentyEightBoneLinesForTwentySevenBonesAreAccepted) {
    RegisterModelFileFormats();
    TActor actor;
    LoadText(actor, "chain.smd", ChainModel(27, 28));
    ASSERT_EQ(actor.Skeleton().StoredFrames.Count(), 1);
    const TSkeletonFrame& frame = *actor.Skeleton().StoredFrames.FrameAt(0);
    ASSERT_EQ(frame.PositionList.Count(), 28);
    // Entry 27 comes from the bone line numbered 27, one past the last node 26, and keeps the
    // values written on it.
    EXPECT_EQ(frame.PositionList[27].x, 1.0f);
    EXPECT_EQ(frame.RotationList[27].z, 0.3f);
}

// A text cut off inside its third corner: the bones, frame and animation made before the triangle
// list stay on the actor after the error.
TEST(SmdReadErrors, WhatWasReadBeforeTheFailureStays) {
    RegisterModelFileFormats();
    TActor actor;
    const std::string text = Header + Frame + Lines({"end", "triangles", "a.bmp"}) + Corner + Corner +
                             "  1 0 0 0 0 0 1 0\r\n";  // the third corner lacks its v
    // The third corner has eight fields, so asking for its ninth raises the bounds error.
    EXPECT_THROW(LoadText(actor, "cut.smd", text), EStringListError);
    EXPECT_EQ(actor.Skeleton().RootBoneList.CountBones(), 3);
    EXPECT_EQ(actor.Skeleton().StoredFrames.Count(), 1);
    ASSERT_EQ(actor.Animations().Count(), 1);
    // The animation takes the file name up to its first '.'.
    EXPECT_EQ(actor.Animations().Item(0).Name, "cut");
    ASSERT_EQ(actor.MeshObjects().Count(), 1);
    TSkeletonMeshObject& mesh = SkinnedMesh(actor);
    // The third corner's vertex was added before its missing field was read; its corner was not.
    EXPECT_EQ(mesh.VertexPositions.Count(), 2);
    EXPECT_EQ(Group(mesh, 0).VertexIndexList.Count(), 2);
    // Neither the pose nor the bind-space meshes were made.
    EXPECT_FALSE(actor.Skeleton().HasActiveFrame());
    EXPECT_EQ(mesh.BindSpaceMeshCount(), 0);
}

}  // namespace
}  // namespace kzmv
