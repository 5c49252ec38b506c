// The actor drawn in a real OpenGL context: directly on every pass, with the bone overlay
// over the mesh.
#include <gtest/gtest.h>

#include <vector>

#include "core/exceptions.h"
#include "meshes/actor.h"
#include "platform/scene/materials.h"
#include "skeleton/skeleton.h"
#include "tests/meshes/gl_mesh_helpers.h"

namespace kzmv {
namespace {

using namespace kzmv::testing;

TEST(ActorDrawing, EveryPassShowsTheCurrentVertices) {
    GLFixture gl;
    TActor actor;
    TMeshObject& quad = AddQuad(actor, -1, 0);
    // The quad spans from -1 to 0, so only the left side is lit.
    actor.Render(gl.rci);
    EXPECT_EQ(gl.At(Left), White);
    EXPECT_EQ(gl.At(Right), Black);

    // The vertices move in place, as a skeleton deformation would, with no change of structure.
    MoveQuad(quad, 0, 1);  // as the skeleton's deformation does: no structure change
    gl.context.Clear(0, 0, 0);
    actor.Render(gl.rci);
    EXPECT_EQ(gl.At(Left), Black);
    EXPECT_EQ(gl.At(Right), White);
    // The moved quad shows at once, and no cached list remains valid, so each pass draws from the
    // current vertices.
    EXPECT_FALSE(actor.HasValidCachedList());
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(ActorDrawing, BoneOverlayShowsThroughTheMesh) {
    struct Case {
        const char* name;
        bool overlay;
        TRgba wantMiddle;
    };
    // A red quad over the whole view at depth -0.5 hides the bone at the origin (depth 0)
    // unless the overlay switches depth testing off.
    const Case cases[] = {
        {"without overlay", false, Red},
        {"with overlay", true, White},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLFixture gl;
        // Depth testing is on, so the nearer red quad normally hides whatever lies behind it.
        gl.states.Enable(GL_DEPTH_TEST);
        TActor actor;
        TMeshObject& quad = AddQuad(actor, -1, 1, -0.5f);
        for (int i = 0; i < quad.VertexPositions.Count(); ++i) quad.VertexColors.Append({1, 0, 0, 1});
        actor.Skeleton().RootBoneList.AddBone(0, "root");
        actor.SetOverlaySkeleton(c.overlay);
        actor.Render(gl.rci);
        EXPECT_EQ(gl.At(Middle), c.wantMiddle) << ToString(gl.At(Middle));
        // Pixel (4, 4) lies away from the bone, so it stays red whether or not the overlay is
        // drawn.
        EXPECT_EQ(gl.context.Pixel(4, 4), Red);
        // After the pass depth testing is back on and lighting is off, whichever path the overlay
        // took.
        EXPECT_TRUE(IsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(IsEnabled(GL_LIGHTING));
        EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST(ActorDrawing, FailedPassLeavesWindingAndLibraryAsFound) {
    GLFixture gl;
    TMaterialLibrary library;
    TActor actor;
    AddQuad(actor, -1, 0);
    actor.SetMaterialLibrary(&library);
    actor.SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
    // 9 is not one of the modes, so asking for the next frame throws in the middle of drawing.
    actor.AnimationMode = static_cast<TActorAnimationMode>(9);  // drawing asks for the next frame
    EXPECT_THROW(actor.Render(gl.rci), EAssertionFailed);
    // Both the cached state and OpenGL itself must report counter-clockwise after the throw, and
    // the render context must no longer point at the library.
    EXPECT_EQ(gl.states.FrontFace(), static_cast<GLenum>(GL_CCW));
    EXPECT_EQ(IntegerState(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(gl.rci.MaterialLibrary, nullptr);
    glPopMatrix();  // the pass's own matrix push is left behind by the error
}

struct FeedbackCount {
    int points = 0;
    int lines = 0;
    std::vector<std::array<float, 2>> pointPlaces;  // window x and y
};

// Draws the bones in feedback mode and counts the primitives that reach the rasteriser.
FeedbackCount DrawBonesInFeedback(TSkeleton& skeleton) {
    // GL_3D feedback records a point token with x, y and z, and a line token with two such
    // vertices. used is the number of values written, returned on leaving feedback mode.
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    skeleton.RootBoneList.DrawBones();
    const GLint used = glRenderMode(GL_RENDER);
    FeedbackCount count;
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLenum>(buffer[i++]);
        if (token == GL_POINT_TOKEN) {
            ++count.points;
            count.pointPlaces.push_back({buffer[i], buffer[i + 1]});
            i += 3;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            ++count.lines;
            i += 6;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            // An unknown token means the stream can no longer be stepped through, so the loop
            // stops rather than misread the rest.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return count;
}

TEST(ActorDrawing, DrawBonesDrawsAPointPerBoneAndALinePerChild) {
    struct Case {
        const char* name;
        void (*build)(TSkeleton&);
        int wantPoints, wantLines;
    };
    // One point per bone and one line per parent-child link: two top-level bones are not joined.
    const Case cases[] = {
        {"one bone", [](TSkeleton& s) { s.RootBoneList.AddBone(0, "root"); }, 1, 0},
        {"two top-level bones",
         [](TSkeleton& s) {
             s.RootBoneList.AddBone(0, "a");
             s.RootBoneList.AddBone(1, "b");
         },
         2, 0},
        {"a bone with a child", [](TSkeleton& s) { s.RootBoneList.AddBone(0, "hip").AddBone(1, "knee"); }, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLFixture gl;
        TSkeleton skeleton;
        c.build(skeleton);
        const FeedbackCount count = DrawBonesInFeedback(skeleton);
        EXPECT_EQ(count.points, c.wantPoints);
        EXPECT_EQ(count.lines, c.wantLines);
        EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST(ActorDrawing, OneBoneIsAPointAtItsPoseWithNoLineToTheOrigin) {
    GLFixture gl;
    TSkeleton skeleton;
    TSkeletonBone& bone = skeleton.RootBoneList.AddBone(0, "root");
    // Row 3 of PoseMatrix carries the translation, which puts the bone at 0.5, 0.5.
    bone.PoseMatrix.m[3][0] = 0.5f;
    bone.PoseMatrix.m[3][1] = 0.5f;
    const FeedbackCount count = DrawBonesInFeedback(skeleton);
    ASSERT_EQ(count.pointPlaces.size(), 1u);
    EXPECT_NEAR(count.pointPlaces[0][0], 48, 0.01);
    EXPECT_NEAR(count.pointPlaces[0][1], 48, 0.01);
    skeleton.RootBoneList.DrawBones();
    EXPECT_EQ(gl.context.Pixel(48, 48), White);
    EXPECT_EQ(gl.context.Pixel(40, 40), Black);
    // The middle stays black, so no line runs from the origin to the lone bone.
    EXPECT_EQ(gl.At(Middle), Black);
}

}  // namespace
}  // namespace kzmv
