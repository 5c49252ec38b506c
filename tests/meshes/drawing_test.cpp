// Drawing mesh objects and face groups into a real OpenGL context; results are read back as
// pixels and GL state. The view is OpenGL's initial one: x and y from -1 to 1 fill the
// 64 x 64 buffer, lighting off, current colour white.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "meshes/mesh_objects.h"
#include "platform/scene/gl_state_cache.h"
#include "platform/scene/materials.h"
#include "platform/scene/render_context.h"
#include "tests/support/gl_test_context.h"

namespace kzmv {
namespace {

using namespace kzmv::testing;
using enum TFaceGroupMeshPrimitive;
using enum TMeshObjectMode;

using TLog = std::vector<std::string>;

// Colours are given as bytes. Pixels are compared through ToString, so a failing check prints both
// colours as text.
const TRgba Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255}, Yellow{255, 255, 0, 255},
    White{255, 255, 255, 255}, Black{0, 0, 0, 255};

// Logs its drawing, and lets a test look at the GL state while it draws.
class TProbeGroup : public TFGVertexNormalTexIndexList {
public:
    TProbeGroup(TLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    std::function<void()> OnDraw;
    // The log entry comes before the base drawing and OnDraw runs after it, so OnDraw sees the GL
    // state while the owning object is still drawing.
    void DrawObject(TRenderContextInfo& rci) override {
        log_.push_back("draw " + name_);
        TFGVertexNormalTexIndexList::DrawObject(rci);
        if (OnDraw) OnDraw();
    }

private:
    // The log is held by reference, so it must outlive the group.
    TLog& log_;
    std::string name_;
};

// Logs its application and withdrawal and asks for `passes` passes.
class TProbeMaterial : public TLibMaterial {
public:
    TProbeMaterial(TLog& log, int passes) : log_(log), passes_(passes) {}
    std::function<void(TRenderContextInfo&)> OnApply;
    void Apply(TRenderContextInfo& rci) override {
        log_.push_back("apply " + Name());
        TLibMaterial::Apply(rci);
        if (OnApply) OnApply(rci);
        // Apply starts a new run of passes by setting the counter back to 0.
        pass_ = 0;
    }
    // Returns true while passes remain, which asks for the run to be drawn again. With passes 2,
    // the first UnApply makes pass_ 1 < 2 and returns true; the second makes it 2 and returns
    // false.
    bool UnApply(TRenderContextInfo& rci) override {
        log_.push_back("unapply " + Name());
        TLibMaterial::UnApply(rci);
        return ++pass_ < passes_;
    }

private:
    TLog& log_;
    int passes_;
    int pass_ = 0;
};

class MeshDrawing : public ::testing::Test {
protected:
    MeshDrawing() {
        // The pass uses the fixture's state cache and has culling off so either winding shows;
        // each test starts from a black buffer.
        rci.GLStates = &states;
        rci.FaceCulling = false;
        context.Clear(0, 0, 0);
    }

    // A mesh object covering the whole view: corners (-1,-1), (1,-1), (1,1), (-1,1), with
    // normals and texture coordinates (0,0), (1,0), (1,1), (0,1).
    TMeshObject& AddQuadMesh(TMeshObjectMode mode = dmFaceGroups) {
        TMeshObject& mesh = list.Add<TMeshObject>();
        mesh.DrawMode = mode;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            mesh.VertexPositions.AppendXyz(c[0], c[1], 0);
            mesh.VertexNormals.AppendXyz(0, 0, 1);
            // Texture coordinates map -1..1 onto 0..1, so corner (1, -1) gets (1, 0).
            mesh.TextureCoords.AppendXyz((c[0] + 1) / 2, (c[1] + 1) / 2, 0);
        }
        return mesh;
    }
    // Two counter-clockwise triangles over the quad.
    static void AddQuadCorners(TFGVertexNormalTexIndexList& group) {
        // The same index is used for position, normal and texture point.
        for (int i : {0, 1, 2, 0, 2, 3}) group.AddCorner(i, i, i);
    }
    // A 2 x 2 texture: red, green along the bottom; blue, yellow along the top.
    TLibMaterial& AddQuarterTexture(TMaterialLibrary& into, const std::string& name) {
        TLibMaterial& material = into.Materials.Add(name);
        const std::vector<std::uint8_t> rgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
        material.Material.Texture.SetImage(TTextureImage::FromRgb(2, 2, rgb));
        // Nearest filtering makes each quarter of the quad exactly one texel's colour rather than
        // a blend.
        material.Material.Texture.MinFilter = TMinFilter::miNearest;
        material.Material.Texture.MagFilter = TMagFilter::maNearest;
        material.Material.Texture.Disabled = false;
        return material;
    }
    void ExpectQuadrants(const TRgba& lowerLeft, const TRgba& lowerRight, const TRgba& upperLeft,
                         const TRgba& upperRight) {
        // 16 and 48 are the centres of the quarters of the 64-pixel buffer in each direction.
        EXPECT_EQ(ToString(context.Pixel(16, 16)), ToString(lowerLeft));
        EXPECT_EQ(ToString(context.Pixel(48, 16)), ToString(lowerRight));
        EXPECT_EQ(ToString(context.Pixel(16, 48)), ToString(upperLeft));
        EXPECT_EQ(ToString(context.Pixel(48, 48)), ToString(upperRight));
    }

    TGLTestContext context;
    TGLStateCache states;
    TRenderContextInfo rci;
    TMaterialLibrary library;
    TMeshObjectList list;
    TLog log;
};

// A group shows its texture only when its name finds a material in the library and the pass itself
// carries a library. Otherwise the quad is drawn in the current colour, white.
TEST_F(MeshDrawing, ATexturedGroupShowsItsBoundMaterialOnly) {
    struct Case {
        const char* name;
        const char* groupMaterial;
        bool libraryInPass;
        TRgba lowerLeft, lowerRight, upperLeft, upperRight;
    };
    const Case cases[] = {
        {"bound material", "bami101.bmp", true, Red, Green, Blue, Yellow},
        {"name without a material", "bami109.bmp", true, White, White, White, White},
        {"pass without a library", "bami101.bmp", false, White, White, White, White},
    };
    AddQuarterTexture(library, "bami101.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear();
        TMeshObject& mesh = AddQuadMesh();
        auto& group = mesh.FaceGroupList.Add<TFGVertexNormalTexIndexList>();
        group.GroupMaterialName = c.groupMaterial;
        AddQuadCorners(group);
        // Materials are bound again in each case, since the list was cleared and the group is new.
        list.BindMaterials(&library);
        rci.MaterialLibrary = c.libraryInPass ? &library : nullptr;
        context.Clear(0, 0, 0);
        list.BuildList(rci);
        ExpectQuadrants(c.lowerLeft, c.lowerRight, c.upperLeft, c.upperRight);
        EXPECT_FALSE(IsEnabled(GL_TEXTURE_2D)) << "the material is withdrawn after drawing";
        EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Without batching, neighbouring groups with the same bound material share one Apply and UnApply.
// A group with no bound material, from an empty or unknown name, draws between runs with no
// material. With batching, groups are gathered in order of first appearance: all of A's, then all
// unbound ones, then all of B's. A true from UnApply draws the same run or batch once more.
TEST_F(MeshDrawing, MaterialsAreAppliedPerRunOrPerBatch) {
    struct Case {
        const char* name;
        std::vector<const char*> groupMaterials;
        bool batch;
        int passesOfA;
        TLog expected;
    };
    const Case cases[] = {
        {"equal neighbours share one application",
         {"A", "A", "B"},
         false,
         1,
         {"apply A", "draw 0", "draw 1", "unapply A", "apply B", "draw 2", "unapply B"}},
        {"an unbound group splits a run",
         {"A", "", "A"},
         false,
         1,
         {"apply A", "draw 0", "unapply A", "draw 1", "apply A", "draw 2", "unapply A"}},
        {"a name without a material draws without a switch",
         {"missing", "A"},
         false,
         1,
         {"draw 0", "apply A", "draw 1", "unapply A"}},
        {"a multi-pass material draws its run again",
         {"A", "A", "B"},
         false,
         2,
         {"apply A", "draw 0", "draw 1", "unapply A", "draw 0", "draw 1", "unapply A", "apply B", "draw 2",
          "unapply B"}},
        {"batching applies each material once and draws unbound groups together",
         {"A", "", "B", "", "A"},
         true,
         1,
         {"apply A", "draw 0", "draw 4", "unapply A", "draw 1", "draw 3", "apply B", "draw 2", "unapply B"}},
        {"batching with a multi-pass material draws its groups in every pass",
         {"A", "B", "A"},
         true,
         2,
         {"apply A", "draw 0", "draw 2", "unapply A", "draw 0", "draw 2", "unapply A", "apply B", "draw 1",
          "unapply B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMaterialLibrary materials;
        // A's pass count comes from the case, while B always takes one pass.
        materials.Materials.Add(std::make_unique<TProbeMaterial>(log, c.passesOfA), "A");
        materials.Materials.Add(std::make_unique<TProbeMaterial>(log, 1), "B");
        list.Clear();
        TMeshObject& mesh = AddQuadMesh();
        mesh.DrawOptions = c.batch ? BatchByMaterial : 0;
        for (std::size_t i = 0; i < c.groupMaterials.size(); ++i)
            mesh.FaceGroupList.Add(std::make_unique<TProbeGroup>(log, std::to_string(i))).GroupMaterialName =
                c.groupMaterials[i];
        list.BindMaterials(&materials);
        rci.MaterialLibrary = &materials;
        // The log is cleared after binding, so it holds only what drawing does.
        log.clear();
        list.BuildList(rci);
        EXPECT_EQ(log, c.expected);
        if (c.batch) {  // the next pass has a new number, so every group is drawn again
            log.clear();
            list.BuildList(rci);
            EXPECT_EQ(log, c.expected);
        }
    }
}

// With no library in the pass, both batching and the bound material are ignored, and the groups
// draw in list order.
TEST_F(MeshDrawing, WithoutALibraryInThePassGroupsDrawInOrderWithoutMaterials) {
    TMaterialLibrary materials;
    materials.Materials.Add(std::make_unique<TProbeMaterial>(log, 1), "A");
    TMeshObject& mesh = AddQuadMesh();
    mesh.DrawOptions = BatchByMaterial;
    for (const char* name : {"0", "1", "2"})
        mesh.FaceGroupList.Add(std::make_unique<TProbeGroup>(log, name)).GroupMaterialName = "A";
    list.BindMaterials(&materials);
    rci.MaterialLibrary = nullptr;
    list.BuildList(rci);
    EXPECT_EQ(log, (TLog{"draw 0", "draw 1", "draw 2"}));
}

TEST_F(MeshDrawing, CullingReturnsToTheViewersSetting) {
    struct Case {
        const char* name;
        bool setting;
        bool materialCulls;
    };
    const Case cases[] = {
        {"material turns culling off, viewer culls", true, false},
        {"material turns culling on, viewer does not cull", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMaterialLibrary materials;
        auto& material = materials.Materials.Add(std::make_unique<TProbeMaterial>(log, 1), "A");
        // The entry was created as a TProbeMaterial, which the cast relies on. The material sets
        // culling the opposite way to the viewer's setting.
        static_cast<TProbeMaterial&>(material).OnApply = [&](TRenderContextInfo& context) {
            context.GLStates->SetEnabled(GL_CULL_FACE, c.materialCulls);
        };
        list.Clear();
        AddQuadMesh().FaceGroupList.Add<TFGVertexNormalTexIndexList>().GroupMaterialName = "A";
        list.BindMaterials(&materials);
        rci.MaterialLibrary = &materials;
        rci.FaceCulling = c.setting;
        list.BuildList(rci);
        // After drawing, culling must be back at rci.FaceCulling, whatever the material set.
        EXPECT_EQ(IsEnabled(GL_CULL_FACE), c.setting);
    }
}

// Colour tracking is checked from inside the drawing and again after it. The third case shows that
// an object with no vertices and no colours still draws with tracking on, so having no colours
// alone does not turn tracking off.
TEST_F(MeshDrawing, ColourTrackingIsOnWhileDrawingAColouredObjectOnly) {
    struct Case {
        const char* name;
        int vertices;
        int colours;
        bool tracking;
    };
    const Case cases[] = {
        {"a colour per vertex", 4, 4, true},
        {"no colours", 4, 0, false},
        {"no colours and no vertices", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear();
        TMeshObject& mesh = list.Add<TMeshObject>();
        mesh.DrawMode = dmFaceGroups;
        for (int i = 0; i < c.vertices; ++i) mesh.VertexPositions.AppendXyz(0, 0, 0);
        for (int i = 0; i < c.colours; ++i) mesh.VertexColors.Append({1, 0, 0, 1});
        auto& probe = mesh.FaceGroupList.Add(std::make_unique<TProbeGroup>(log, "probe"));
        bool trackingWhileDrawing = false;
        GLint trackedFaces = 0, trackedColours = 0;
        probe.OnDraw = [&] {
            trackingWhileDrawing = IsEnabled(GL_COLOR_MATERIAL);
            trackedFaces = IntegerState(GL_COLOR_MATERIAL_FACE);
            trackedColours = IntegerState(GL_COLOR_MATERIAL_PARAMETER);
        };
        list.BuildList(rci);
        EXPECT_EQ(trackingWhileDrawing, c.tracking);
        if (c.tracking) {
            EXPECT_EQ(trackedFaces, GL_FRONT_AND_BACK);
            EXPECT_EQ(trackedColours, GL_AMBIENT_AND_DIFFUSE);
        }
        EXPECT_FALSE(IsEnabled(GL_COLOR_MATERIAL));
        // Any GL attributes pushed for the drawing must have been popped again.
        EXPECT_EQ(IntegerState(GL_ATTRIB_STACK_DEPTH), 0);
    }
}

TEST_F(MeshDrawing, VertexColoursShowAndTheCacheSendsMaterialColoursAgainAfterwards) {
    // Strip mode, with corners 2 and 3 swapped so that four vertices make two triangles covering
    // the view.
    TMeshObject& mesh = AddQuadMesh(dmTriangleStrip);
    // Strip order: (-1,-1), (1,-1), (-1,1), (1,1).
    std::swap(mesh.VertexPositions[2], mesh.VertexPositions[3]);
    for (int i = 0; i < 4; ++i) mesh.VertexColors.Append({0, 0, 1, 1});
    TMaterialColors colors;
    // The cache is given the material colours before drawing, so it holds them as sent.
    states.SetMaterialColors(colors);
    list.BuildList(rci);
    ExpectQuadrants(Blue, Blue, Blue, Blue);
    // Colour tracking wrote blue into the material's diffuse colour.
    states.SetMaterialColors(colors);
    std::array<float, 4> diffuse{};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
    // Diffuse red and blue of 0.8, rather than the tracked blue's 0 and 1, show that the second
    // SetMaterialColors sent the colours to GL again even though they were unchanged in the cache.
    EXPECT_EQ(diffuse[0], 0.8f);
    EXPECT_EQ(diffuse[2], 0.8f);
}

TEST_F(MeshDrawing, FivePositionsInTriangleModeDrawOneTriangle) {
    // No DrawMode is set, so the object draws in the mode it was created with. Of the five
    // positions only the first three form a triangle, and the last two are not drawn.
    TMeshObject& mesh = list.Add<TMeshObject>();
    for (const TXyz& p : {TXyz{-1, -1, 0}, TXyz{1, -1, 0}, TXyz{-1, 1, 0}, TXyz{1, 1, 0}, TXyz{0.5f, 1, 0}})
        mesh.VertexPositions.Append(p);
    list.BuildList(rci);
    // Only the lower-left half: the pixels at (48, 16) and (16, 48) lie just beyond its edge.
    ExpectQuadrants(White, Black, Black, Black);
}

TEST_F(MeshDrawing, HiddenObjectsAreNotDrawn) {
    TMeshObject& mesh = AddQuadMesh(dmTriangleStrip);
    // Nothing is drawn for a hidden object, so the buffer stays black.
    mesh.Shown = false;
    list.BuildList(rci);
    ExpectQuadrants(Black, Black, Black, Black);
}

TEST_F(MeshDrawing, IndexedGroupsDrawFromLockedClientArraysAndReleaseThem) {
    TMeshObject& mesh = AddQuadMesh();
    // One colour per position, all green, so the whole quad shows green.
    mesh.VertexColors.Append({0, 1, 0, 1});
    mesh.VertexColors.Append({0, 1, 0, 1});
    mesh.VertexColors.Append({0, 1, 0, 1});
    mesh.VertexColors.Append({0, 1, 0, 1});
    auto& quads = mesh.FaceGroupList.Add<TFGVertexIndexList>();
    // A quads group drawn by index from the object's arrays.
    quads.PrimitiveMode = pmQuads;
    for (int i : {0, 1, 2, 3}) quads.AddIndex(i);
    // A second group shares the declaration of the first.
    auto& probe = mesh.FaceGroupList.Add(std::make_unique<TProbeGroup>(log, "probe"));
    // Starting at -1 makes a probe that never ran fail the check against 4.
    GLint lockedCount = -1;
    bool declared = false;
    probe.OnDraw = [&] {
        lockedCount = IntegerState(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT);
        declared = mesh.ArraysDeclared();
    };
    list.BuildList(rci);
    ExpectQuadrants(Green, Green, Green, Green);
    // The lock covered all four positions while the groups drew. Afterwards the arrays are
    // released and unlocked, and every client array is off again.
    EXPECT_EQ(lockedCount, 4);
    EXPECT_TRUE(declared);
    EXPECT_FALSE(mesh.ArraysDeclared());
    EXPECT_EQ(IntegerState(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT), 0);
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
        SCOPED_TRACE(array);
        EXPECT_FALSE(IsEnabled(array));
    }
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshDrawing, ForcedDeclarationReplacesTheLock) {
    TMeshObject& mesh = AddQuadMesh();
    // The second, forced call declares again while the first declaration is held. No GL error at
    // the end means it did not lock on top of the held lock.
    mesh.DeclareArrays(rci, false);
    mesh.DeclareArrays(rci, true);
    EXPECT_EQ(IntegerState(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT), 4);
    mesh.ReleaseArrays(rci);
    mesh.ReleaseArrays(rci);  // nothing declared: nothing happens
    EXPECT_FALSE(IsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A fixture with one lightmap: a 1 × 1 red texture in a library of its own, every corner's
// lightmap coordinates at that texel's centre, and a quads group whose LightmapSlot 0 names the
// library's only entry.
class LightmapDrawing : public MeshDrawing {
protected:
    LightmapDrawing() {
        TLibMaterial& red = lightmaps.Materials.Add("red");
        const std::vector<std::uint8_t> rgb{255, 0, 0};
        red.Material.Texture.SetImage(TTextureImage::FromRgb(1, 1, rgb));
        red.Material.Texture.MinFilter = TMinFilter::miNearest;
        rci.LightmapLibrary = &lightmaps;
        TMeshObject& mesh = AddQuadMesh();
        for (int i = 0; i < 4; ++i) mesh.LightmapCoords.Append({0.5f, 0.5f});
        group = &mesh.FaceGroupList.Add<TFGVertexIndexList>();
        group->PrimitiveMode = pmQuads;
        for (int i : {0, 1, 2, 3}) group->AddIndex(i);
        group->LightmapSlot = 0;
    }
    static bool UnitOneEnabled(GLenum capability) {
        // Texture state and client array state are both per unit, so both active units are
        // switched to 1 for the query. They are switched back to 0 so that later calls address
        // unit 0 again.
        glActiveTexture(GL_TEXTURE1);
        glClientActiveTexture(GL_TEXTURE1);
        const bool on = IsEnabled(capability);
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        return on;
    }

    TMaterialLibrary lightmaps;
    TFGVertexIndexList* group = nullptr;
};

TEST_F(LightmapDrawing, TheLightmapModulatesOnUnitOneAndIsSwitchedOffAfterwards) {
    list.BuildList(rci);
    // The white current colour times the red lightmap gives red everywhere, and afterwards unit 1
    // is switched off.
    ExpectQuadrants(Red, Red, Red, Red);
    EXPECT_FALSE(UnitOneEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(UnitOneEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without a slot, or in a pass that ignores materials, no lightmap is applied and the quad stays
// white.
TEST_F(LightmapDrawing, NoLightmapWithoutASlotOrInAPassWithoutMaterials) {
    struct Case {
        const char* name;
        int slot;
        bool ignoreMaterials;
    };
    const Case cases[] = {{"slot -1", -1, false}, {"materials ignored", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        group->LightmapSlot = c.slot;
        rci.IgnoreMaterials = c.ignoreMaterials;
        context.Clear(0, 0, 0);
        list.BuildList(rci);
        ExpectQuadrants(White, White, White, White);
    }
}

TEST_F(LightmapDrawing, ASlotBeyondTheLibraryIsAnInternalErrorThatReleasesTheArrays) {
    // Slot 1 lies beyond the library's single entry. The failure still releases the object's
    // arrays and switches off unit 1's texture coordinate array.
    group->LightmapSlot = 1;
    EXPECT_THROW(list.BuildList(rci), EAssertionFailed);
    EXPECT_FALSE(list[0].ArraysDeclared());
    EXPECT_FALSE(IsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(UnitOneEnabled(GL_TEXTURE_COORD_ARRAY));
}

// A handle of 0 means the texture was not built. PrepareBuildList builds only when the pass
// carries a library, the object is in face-group mode and the object is shown. Each condition is
// broken alone while the others hold, and the last call meets all three.
TEST_F(MeshDrawing, PreparingBuildsTheBoundMaterialsOfFaceGroupObjectsInAPassWithALibrary) {
    TLibMaterial& material = AddQuarterTexture(library, "bami101.bmp");
    TMeshObject& mesh = AddQuadMesh();
    mesh.FaceGroupList.Add<TFGVertexNormalTexIndexList>().GroupMaterialName = "bami101.bmp";
    list.BindMaterials(&library);
    list.PrepareBuildList(rci);
    EXPECT_EQ(material.Material.Texture.Handle(), 0u) << "no library in the pass";
    mesh.DrawMode = dmTriangles;
    rci.MaterialLibrary = &library;
    list.PrepareBuildList(rci);
    EXPECT_EQ(material.Material.Texture.Handle(), 0u) << "not in face-group mode";
    mesh.DrawMode = dmFaceGroups;
    mesh.Shown = false;
    list.PrepareBuildList(rci);
    EXPECT_EQ(material.Material.Texture.Handle(), 0u) << "hidden";
    mesh.Shown = true;
    list.PrepareBuildList(rci);
    EXPECT_NE(material.Material.Texture.Handle(), 0u);
}

// The whole colour buffer, bottom row first.
std::vector<std::uint8_t> ReadBuffer() {
    std::vector<std::uint8_t> pixels(std::size_t(TGLTestContext::Width) * TGLTestContext::Height * 4);
    // Rows are packed with no padding, so the vector's size is exactly what glReadPixels writes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, TGLTestContext::Width, TGLTestContext::Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::array<float, 4> CurrentVector(GLenum name) {
    // The current normal has three values, so the fourth element stays 0 and the arrays from both
    // queries compare whole.
    std::array<float, 4> value{};
    glGetFloatv(name, value.data());
    return value;
}

// A corner-indexed group drawn from its arrays gives the picture one call per corner gives, and
// leaves the same current normal and texture point, frame after frame while its owner's lists
// and its own index lists change in between (the arrays must follow every change).
TEST_F(MeshDrawing, CornerGroupsFromArraysDrawWhatOneCallPerCornerDraws) {
    struct Change {
        const char* name;
        std::function<void(TMeshObject&, TFGVertexNormalTexIndexList&)> apply;
    };
    // The changes accumulate: mesh and group are not reset between entries, so each frame draws
    // everything changed so far.
    const Change changes[] = {
        {"first frame", [](TMeshObject&, TFGVertexNormalTexIndexList&) {}},
        {"the same again", [](TMeshObject&, TFGVertexNormalTexIndexList&) {}},
        {"a position moved", [](TMeshObject& m, TFGVertexNormalTexIndexList&) { m.VertexPositions[2].x = 0.3f; }},
        {"a normal turned",
         [](TMeshObject& m, TFGVertexNormalTexIndexList&) {
             m.VertexNormals[1] = TXyz{0.6f, 0, 0.8f};
         }},
        {"a texture point moved",
         [](TMeshObject& m, TFGVertexNormalTexIndexList&) {
             if (m.TextureCoords.Count() > 3) m.TextureCoords[3].x = 0.8f;
         }},
        {"a corner's position index", [](TMeshObject&, TFGVertexNormalTexIndexList& g) { g.VertexIndexList[5] = 4; }},
        {"a corner's normal index", [](TMeshObject&, TFGVertexNormalTexIndexList& g) { g.NormalIndexList[0] = 4; }},
        {"a corner's texture index", [](TMeshObject&, TFGVertexNormalTexIndexList& g) { g.TexCoordIndexList[2] = 0; }},
        {"corners added",
         [](TMeshObject&, TFGVertexNormalTexIndexList& g) {
             // Three more corners make a fifth triangle, with position, normal and texture indices
             // that differ; for example, i = 4 gives normal 0.
             for (int i : {4, 1, 2}) g.AddCorner(i, 4 - i, i);
         }},
        {"normals by the position indices",
         [](TMeshObject&, TFGVertexNormalTexIndexList& g) { g.NormalIndexList.Clear(); }},
        {"texture points by the position indices",
         [](TMeshObject&, TFGVertexNormalTexIndexList& g) { g.TexCoordIndexList.Clear(); }},
        {"a strip", [](TMeshObject&, TFGVertexNormalTexIndexList& g) { g.PrimitiveMode = pmTriangleStrip; }},
        {"a fan", [](TMeshObject&, TFGVertexNormalTexIndexList& g) { g.PrimitiveMode = pmTriangleFan; }},
        {"flat triangles", [](TMeshObject&, TFGVertexNormalTexIndexList& g) { g.PrimitiveMode = pmFlatTriangles; }},
    };
    // Linear magnification makes the colour vary with the texture point, so a moved point or index
    // shows in the picture.
    AddQuarterTexture(library, "bami101.bmp").Material.Texture.MagFilter = TMagFilter::maLinear;
    for (const bool textured : {true, false}) {
        SCOPED_TRACE(textured ? "textured" : "without texture points");
        list.Clear();
        TMeshObject& mesh = AddQuadMesh();
        // A fifth point in the middle, and normals that differ, so that lighting tells them apart.
        mesh.VertexPositions.AppendXyz(0, 0, 0);
        mesh.VertexNormals.AppendXyz(0, 0.6f, 0.8f);
        mesh.TextureCoords.AppendXyz(0.5f, 0.5f, 0);
        for (int i = 0; i < 4; ++i) mesh.VertexNormals[i] = TXyz{0.2f * float(i), 0.1f, 0.9f};
        if (!textured) {
            // A list that never held entries: no texture points are sent at all.
            mesh.TextureCoords.Reserve(0);
        }
        auto& group = mesh.FaceGroupList.Add<TFGVertexNormalTexIndexList>();
        group.GroupMaterialName = "bami101.bmp";
        // Four triangles around the middle point 4. Normal and texture indices are shifted from
        // the position index by 1 and 2 modulo 5, so using the wrong list would show: for i = 3
        // the corner takes normal 4 and texture point 0. Without texture points every texture
        // index is 0.
        for (int i : {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}) group.AddCorner(i, (i + 1) % 5, textured ? (i + 2) % 5 : 0);
        list.BindMaterials(&library);
        rci.MaterialLibrary = &library;
        // Lighting is enabled through the cache with a directional light (w = 0), so normals
        // affect the colour.
        states.Enable(GL_LIGHTING);
        states.Enable(GL_LIGHT0);
        const float direction[4] = {0.3f, 0.5f, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            change.apply(mesh, group);
            std::vector<std::uint8_t> pictures[2];
            std::array<float, 4> normals[2], texturePoints[2];
            // The plain way second on odd frames, first on even ones: neither way's leftovers
            // may decide the other's picture.
            const bool plainFirst = (&change - changes) % 2 == 0;
            for (int k = 0; k < 2; ++k) {
                const bool cornerByCorner = (k == 0) == plainFirst;
                rci.CornerByCorner = cornerByCorner;
                // Both ways start from the same current normal and texture point, and the values
                // each leaves are compared afterwards.
                glNormal3f(0, 0, 1);
                glTexCoord2f(0.25f, 0.75f);
                context.Clear(0, 0, 0);
                list.BuildList(rci);
                // Indexed by the bool, so pictures[1] is the corner-by-corner picture.
                pictures[cornerByCorner] = ReadBuffer();
                normals[cornerByCorner] = CurrentVector(GL_CURRENT_NORMAL);
                texturePoints[cornerByCorner] = CurrentVector(GL_CURRENT_TEXTURE_COORDS);
            }
            // Set back so that the next round and later frames start from drawing with arrays.
            rci.CornerByCorner = false;
            EXPECT_TRUE(pictures[0] == pictures[1]);
            EXPECT_EQ(normals[0], normals[1]);
            EXPECT_EQ(texturePoints[0], texturePoints[1]);
            EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
        }
        // The pictures are not all one colour: the changes above showed.
        const std::vector<std::uint8_t> last = ReadBuffer();
        EXPECT_FALSE(std::all_of(last.begin(), last.end(), [&](std::uint8_t v) { return v == last[0]; }));
        // Lighting is switched off again through the cache before the next round turns it back on.
        states.Disable(GL_LIGHTING);
        states.Disable(GL_LIGHT0);
    }
}

// A corner-indexed group rejects quads, a normal index list shorter than its position index list,
// and a position index beyond the object's positions; each throws EAssertionFailed. The final
// checks show that the failures leave no attributes pushed and no GL error.
TEST_F(MeshDrawing, ImmediateGroupsRejectQuadsAndShortIndexLists) {
    TMeshObject& mesh = AddQuadMesh();
    auto& group = mesh.FaceGroupList.Add<TFGVertexNormalTexIndexList>();
    AddQuadCorners(group);
    group.PrimitiveMode = pmQuads;
    EXPECT_THROW(list.BuildList(rci), EAssertionFailed);
    group.PrimitiveMode = pmTriangles;
    // This leaves five normal indices for six corners.
    group.NormalIndexList.Resize(5);
    EXPECT_THROW(list.BuildList(rci), EAssertionFailed);
    // Back to six entries, so that only the bad position index below fails.
    group.NormalIndexList.Resize(6);
    group.VertexIndexList[0] = 4;  // beyond the four positions
    EXPECT_THROW(list.BuildList(rci), EAssertionFailed);
    EXPECT_EQ(IntegerState(GL_ATTRIB_STACK_DEPTH), 0);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kzmv
