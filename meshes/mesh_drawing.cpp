// Drawing mesh objects and face groups: immediate mode for the vertex-array modes, arrays of
// their distinct corners for the corner-indexed groups (or one call per corner, the plain way),
// declared client arrays for the plain indexed groups, library materials applied per run of
// groups, and light maps on texture unit 1.
#include <GL/gl.h>
// GL_TEXTURE0 and GL_TEXTURE1 are past 1.1: Windows' gl.h stops at 1.1.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "core/exceptions.h"
#include "meshes/face_groups.h"
#include "meshes/mesh_objects.h"
#include "platform/scene/gl_state_cache.h"
#include "platform/scene/materials.h"
#include "platform/scene/render_context.h"

namespace kzmv {
namespace {

using enum TFaceGroupMeshPrimitive;
using enum TMeshObjectMode;

// The number of the next batched pass, shared by every mesh object of the process; it only
// grows, and face groups compare their DrawPassTag with it for equality only.
int nextBatchPass = 1;

// Every drawing path reaches the GL state cache through this helper, so a context without one
// fails an assertion instead of dereferencing null.
TGLStateCache& StatesOf(const TRenderContextInfo& rci) {
    Assert(rci.GLStates != nullptr);
    return *rci.GLStates;
}

// The primitive of an immediate-mode group; those groups cannot draw quads.
GLenum ImmediatePrimitive(TFaceGroupMeshPrimitive mode) {
    // Flat triangles are drawn as plain triangles. Quads and values outside the enum fail the
    // assertion.
    switch (mode) {
        case pmTriangles:
        case pmFlatTriangles: return GL_TRIANGLES;
        case pmTriangleStrip: return GL_TRIANGLE_STRIP;
        case pmTriangleFan: return GL_TRIANGLE_FAN;
        default: Assert(false); return GL_TRIANGLES;
    }
}

// Only glDrawElements paths pass through this function, and they alone accept quads; every other
// mode gets ImmediatePrimitive's mapping and checks.
GLenum IndexedPrimitive(TFaceGroupMeshPrimitive mode) { return mode == pmQuads ? GL_QUADS : ImmediatePrimitive(mode); }

// Indices are checked before anything is drawn, so that bad data fails instead of reading
// outside the arrays.
void CheckIndices(const TIntegerList& indices, int count, int limit) {
    // Only the first count entries are checked; limit is exclusive, so a limit of 4 accepts 0 to 3
    // and a limit of 0 rejects every index.
    for (int k = 0; k < count; ++k) Assert(indices[k] >= 0 && indices[k] < limit);
}

}  // namespace

// ---- mesh objects -----------------------------------------------------------------------

void TMeshObject::DrawObject(TRenderContextInfo& rci) {
    TGLStateCache& states = StatesOf(rci);
    // A drawing starts with no arrays counted as declared, so the first group or vertex pass of
    // this call declares them afresh.
    arraysDeclared_ = false;
    // Colours apply only with exactly one per position: 10 positions with 9 colours draw without
    // colour material.
    const bool colouring = VertexColors.Count() == VertexPositions.Count();
    if (colouring) {
        // The pushed enable state is popped on both exits below, which switches GL_COLOR_MATERIAL
        // back off.
        states.PushEnableState();
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        states.Enable(GL_COLOR_MATERIAL);
        states.ResetMaterialColors();
    }
    // Internal errors are raised before any primitive begins, so the state can be
    // restored on the way out.
    try {
        switch (DrawMode) {
            case dmTriangles:
            case dmTriangleStrip: DrawVertexArrays(rci, colouring); break;
            case dmFaceGroups: DrawFaceGroups(rci); break;
            default: Assert(false);
        }
    } catch (...) {
        // Mirrors the normal exit before rethrowing, so a failed assertion leaves neither colour
        // material nor declared arrays behind.
        if (colouring) states.PopEnableState();
        ReleaseArrays(rci);
        throw;
    }
    if (colouring) states.PopEnableState();
    ReleaseArrays(rci);
}

void TMeshObject::DrawVertexArrays(TRenderContextInfo& rci, bool colouring) {
    const int n = VertexPositions.Count();
    // An empty object draws nothing and declares no arrays.
    if (n == 0) return;
    DeclareArrays(rci, false);
    TTexCoordRouting& routing = StatesOf(rci).TexCoordRouting();
    // Normals and texture coordinates are sent only when each list has exactly one entry per
    // position; otherwise that list is left out entirely.
    const bool normals = VertexNormals.Count() == n;
    const bool texCoords = TextureCoords.Count() == n;
    // Drawing only reads: through const access the lists' revisions stay as they were.
    const TMeshObject& mesh = *this;
    // Only dmTriangles and dmTriangleStrip reach here, as chosen in DrawObject.
    glBegin(DrawMode == dmTriangles ? GL_TRIANGLES : GL_TRIANGLE_STRIP);
    for (int i = 0; i < n; ++i) {
        if (normals) glNormal3fv(&mesh.VertexNormals[i].x);
        // Only x and y of each texture entry are sent.
        if (texCoords) routing.TexCoord2f(mesh.TextureCoords[i].x, mesh.TextureCoords[i].y);
        if (colouring) glColor4fv(&mesh.VertexColors[i].x);
        glVertex3fv(&mesh.VertexPositions[i].x);
    }
    glEnd();
}

void TMeshObject::DrawFaceGroups(TRenderContextInfo& rci) {
    // Without a material library the groups are drawn in list order with no material applied, and
    // culling is left untouched.
    if (rci.MaterialLibrary == nullptr) {
        for (int i = 0; i < FaceGroupList.Count(); ++i) FaceGroupList[i].DrawObject(rci);
        return;
    }
    if ((DrawOptions & BatchByMaterial) != 0) {
        DrawFaceGroupsBatched(rci);
    } else {
        DrawFaceGroupsByRuns(rci);
    }
    // Materials may change culling.
    StatesOf(rci).SetEnabled(GL_CULL_FACE, rci.FaceCulling);
}

// Consecutive groups with the same material share one application; list order is kept.
void TMeshObject::DrawFaceGroupsByRuns(TRenderContextInfo& rci) {
    // Runs follow list order: for materials A A B A, A is applied for groups 0 and 1, then B, then
    // A again for group 3. A group without a material is drawn by itself.
    const int n = FaceGroupList.Count();
    int i = 0;
    while (i < n) {
        TLibMaterial* material = FaceGroupList[i].BoundMaterial;
        if (material == nullptr) {
            FaceGroupList[i].DrawObject(rci);
            ++i;
            continue;
        }
        material->Apply(rci);
        int end;
        // The run is drawn again for as long as UnApply returns true, which gives a multi-pass
        // material one drawing of its run per pass.
        do {
            for (end = i; end < n && FaceGroupList[end].BoundMaterial == material; ++end)
                FaceGroupList[end].DrawObject(rci);
        } while (material->UnApply(rci));
        i = end;
    }
}

// Each material is applied once, where its first group stands; the groups without a material
// are drawn together where the first of them stands.
void TMeshObject::DrawFaceGroupsBatched(TRenderContextInfo& rci) {
    // A fresh pass number marks the groups this call has claimed. Tags left from earlier calls
    // never equal it, so no clearing is needed. With materials A B A null B, A draws groups 0 and
    // 2, B draws 1 and 4, group 2 is skipped as already claimed, and null draws 3.
    const int pass = nextBatchPass++;
    const int n = FaceGroupList.Count();
    for (int i = 0; i < n; ++i) {
        if (FaceGroupList[i].DrawPassTag == pass) continue;
        TLibMaterial* material = FaceGroupList[i].BoundMaterial;
        // The groups of this material are claimed first, so that every pass of a multi-pass
        // material draws all of them again (groups claimed earlier have another material).
        for (int j = i; j < n; ++j) {
            TFaceGroup& group = FaceGroupList[j];
            if (group.DrawPassTag != pass && group.BoundMaterial == material) group.DrawPassTag = pass;
        }
        // A null material is drawn once with nothing applied, because the loop condition below
        // stops at once.
        if (material != nullptr) material->Apply(rci);
        do {
            for (int j = i; j < n; ++j) {
                TFaceGroup& group = FaceGroupList[j];
                if (group.DrawPassTag == pass && group.BoundMaterial == material) group.DrawObject(rci);
            }
        } while (material != nullptr && material->UnApply(rci));
    }
}

void TMeshObject::PrepareForDrawing(TRenderContextInfo& rci) {
    // Only face-group mode with a library has bound materials to prepare. PrepareBuildList is
    // called once per group, so a material shared by three groups gets three calls.
    if (DrawMode != dmFaceGroups || rci.MaterialLibrary == nullptr) return;
    for (int i = 0; i < FaceGroupList.Count(); ++i)
        if (TLibMaterial* material = FaceGroupList[i].BoundMaterial) material->PrepareBuildList();
}

// ---- client arrays ----------------------------------------------------------------------

void TMeshObject::DeclareArrays(TRenderContextInfo& rci, bool force) {
    // A non-forced call on declared arrays returns at once, so every group of one drawing can call
    // it cheaply.
    if (arraysDeclared_) {
        if (!force) return;
        ReleaseArrays(rci);  // a forced declaration starts from no arrays and no lock
    }
    TGLStateCache& states = StatesOf(rci);
    const TGLCapabilities& capabilities = states.Capabilities();
    TTexCoordRouting& routing = states.TexCoordRouting();
    // Drawing only reads: through const access the lists' revisions stay as they were.
    const TMeshObject& mesh = *this;
    // An empty list disables its array instead of pointing it at no data.
    if (VertexPositions.Count() > 0) {
        glVertexPointer(3, GL_FLOAT, 0, mesh.VertexPositions.Data());
        glEnableClientState(GL_VERTEX_ARRAY);
    } else {
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    // With materials ignored only positions are declared; normals, colours and texture coordinates
    // are all off.
    if (rci.IgnoreMaterials) {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        routing.DisableTexCoordArray();
    } else {
        if (VertexNormals.Count() > 0) {
            glNormalPointer(GL_FLOAT, 0, mesh.VertexNormals.Data());
            glEnableClientState(GL_NORMAL_ARRAY);
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
        }
        if (VertexColors.Count() > 0) {
            glColorPointer(4, GL_FLOAT, 0, mesh.VertexColors.Data());
            glEnableClientState(GL_COLOR_ARRAY);
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
        }
        if (TextureCoords.Count() > 0) {
            // The stride of TXyz makes the array read x and y from each three-component entry.
            routing.TexCoordPointer(2, GL_FLOAT, sizeof(TXyz), mesh.TextureCoords.Data());
            routing.EnableTexCoordArray();
        } else {
            routing.DisableTexCoordArray();
        }
        // Light-map coordinates go to the client array of unit 1; the client unit is then set back
        // to 0, so later texture-coordinate calls address unit 0.
        if (capabilities.MultiTexturing && LightmapCoords.Count() > 0) {
            capabilities.ClientActiveTexture(GL_TEXTURE1);
            glTexCoordPointer(2, GL_FLOAT, sizeof(TTexPoint), mesh.LightmapCoords.Data());
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            capabilities.ClientActiveTexture(GL_TEXTURE0);
        }
    }
    // A lock of no vertices is invalid, so an empty object is not locked.
    if (capabilities.CompiledVertexArrays && LightmapCoords.Count() == 0 && VertexPositions.Count() > 0) {
        // Locks every position from index 0.
        capabilities.LockArrays(0, VertexPositions.Count());
        arraysLocked_ = true;
    }
    // No slot is selected after a declaration, so the next SelectLightmap binds even a slot it
    // bound before.
    lastLightmapSlot_ = -1;
    arraysDeclared_ = true;
    lightmapUnitOn_ = false;
}

void TMeshObject::ReleaseArrays(TRenderContextInfo& rci) {
    // Without a declaration there is nothing to release, which makes the repeated calls on
    // DrawObject's exit paths harmless.
    if (!arraysDeclared_) return;
    TGLStateCache& states = StatesOf(rci);
    // The light-map unit is switched off before the arrays are unlocked and disabled.
    SwitchLightmapUnitOff(states.Capabilities());
    if (arraysLocked_) {
        states.Capabilities().UnlockArrays();
        arraysLocked_ = false;
    }
    // Each disable mirrors a condition in DeclareArrays and is judged by the lists' current
    // counts.
    if (VertexPositions.Count() > 0) glDisableClientState(GL_VERTEX_ARRAY);
    if (!rci.IgnoreMaterials) {
        if (VertexNormals.Count() > 0) glDisableClientState(GL_NORMAL_ARRAY);
        if (VertexColors.Count() > 0) glDisableClientState(GL_COLOR_ARRAY);
        if (TextureCoords.Count() > 0) states.TexCoordRouting().DisableTexCoordArray();
        if (const TGLCapabilities& capabilities = states.Capabilities();
            capabilities.MultiTexturing && LightmapCoords.Count() > 0) {
            capabilities.ClientActiveTexture(GL_TEXTURE1);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            capabilities.ClientActiveTexture(GL_TEXTURE0);
        }
    }
    arraysDeclared_ = false;
}

int TMeshObject::DeclaredArrayLength(const TRenderContextInfo& rci) const {
    // Returns the length of the shortest array DeclareArrays enabled: 8 positions, 6 normals, no
    // colours and 8 texture points give 6. Indices below it stay inside every enabled array.
    int length = VertexPositions.Count();
    if (rci.IgnoreMaterials) return length;
    for (int count : {VertexNormals.Count(), VertexColors.Count(), TextureCoords.Count()})
        if (count > 0) length = std::min(length, count);
    // The same condition under which DeclareArrays enables the light-map array.
    if (StatesOf(rci).Capabilities().MultiTexturing && LightmapCoords.Count() > 0)
        length = std::min(length, LightmapCoords.Count());
    return length;
}

// ---- light maps -------------------------------------------------------------------------

void TMeshObject::SelectLightmap(TRenderContextInfo& rci, int slot) {
    // Selecting the slot that is already current does nothing; a negative slot switches the unit
    // off.
    if (lastLightmapSlot_ == slot) return;
    lastLightmapSlot_ = slot;
    const TGLCapabilities& capabilities = StatesOf(rci).Capabilities();
    if (slot < 0) {
        SwitchLightmapUnitOff(capabilities);
        return;
    }
    // The slot must index the light-map library's materials, and that material's texture must be
    // two-dimensional.
    Assert(rci.LightmapLibrary != nullptr && slot < rci.LightmapLibrary->Materials.Count());
    TTexture& texture = rci.LightmapLibrary->Materials[slot].Material.Texture;
    Assert(texture.Target() == GL_TEXTURE_2D);
    // Switching the unit on belongs to a declaration of the arrays.
    Assert(lightmapUnitOn_ || arraysDeclared_);
    // Binds on unit 1 with modulation, enables 2D texturing only once per declaration, and then
    // makes unit 0 active again for the material textures.
    capabilities.ActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture.PrepareHandle());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (!lightmapUnitOn_) {
        glEnable(GL_TEXTURE_2D);
        lightmapUnitOn_ = true;
    }
    capabilities.ActiveTexture(GL_TEXTURE0);
}

void TMeshObject::SwitchLightmapUnitOff(const TGLCapabilities& capabilities) {
    if (!lightmapUnitOn_) return;
    capabilities.ActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    capabilities.ActiveTexture(GL_TEXTURE0);
    lightmapUnitOn_ = false;
}

// ---- face groups ------------------------------------------------------------------------

void TFGVertexIndexList::DrawObject(TRenderContextInfo& rci) {
    const int n = VertexIndexList.Count();
    // An empty group draws nothing and does not declare the arrays.
    if (n == 0) return;
    const GLenum primitive = IndexedPrimitive(PrimitiveMode);
    TMeshObject& mesh = OwnerMesh();
    mesh.DeclareArrays(rci, false);
    // Indices are checked against the shortest declared array, so glDrawElements reads inside
    // every enabled array.
    CheckIndices(VertexIndexList, n, mesh.DeclaredArrayLength(rci));
    SetupLightmap(rci);
    glDrawElements(primitive, n, GL_UNSIGNED_INT, VertexIndexList.Data());
}

void TFGVertexIndexList::SetupLightmap(TRenderContextInfo& rci) {
    // Light maps need multitexturing, materials in use and a light-map library; otherwise the unit
    // and the last slot are left as they were.
    if (!StatesOf(rci).Capabilities().MultiTexturing || rci.IgnoreMaterials || rci.LightmapLibrary == nullptr) return;
    OwnerMesh().SelectLightmap(rci, LightmapSlot);
}

void TFGVertexNormalTexIndexList::DrawObject(TRenderContextInfo& rci) {
    // Drawing only reads: through const access the lists' revisions stay as they were.
    const TFGVertexNormalTexIndexList& group = *this;
    const int n = group.VertexIndexList.Count();
    // Each of these index lists is either empty, in which case the vertex indices stand in, or at
    // least as long as the vertex index list; extra entries are never read.
    Assert(group.TexCoordIndexList.Count() == 0 || group.TexCoordIndexList.Count() >= n);
    Assert(group.NormalIndexList.Count() == 0 || group.NormalIndexList.Count() >= n);
    const GLenum primitive = ImmediatePrimitive(PrimitiveMode);
    const TMeshObject& mesh = OwnerMesh();
    // An empty normal list means normals are read at the vertex indices: the corner with vertex
    // index 4 takes normal 4.
    const TIntegerList& normalIndices =
        group.NormalIndexList.Count() > 0 ? group.NormalIndexList : group.VertexIndexList;
    const TIntegerList& texIndices =
        group.TexCoordIndexList.Count() > 0 ? group.TexCoordIndexList : group.VertexIndexList;
    // A list that has held entries has storage, even when emptied since.
    const bool texCoords = mesh.TextureCoords.Capacity() > 0;
    // Arrays the owner declared for its other groups stay as they are: those groups may come
    // next.
    if (rci.CornerByCorner || mesh.ArraysDeclared())
        DrawCornerByCorner(rci, primitive, normalIndices, texIndices, texCoords);
    else
        DrawFromArrays(rci, primitive, normalIndices, texIndices, texCoords);
}

void TFGVertexNormalTexIndexList::DrawCornerByCorner(TRenderContextInfo& rci, unsigned primitive,
                                                     const TIntegerList& normalIndices, const TIntegerList& texIndices,
                                                     bool texCoords) const {
    const int n = VertexIndexList.Count();
    const TMeshObject& mesh = OwnerMesh();
    // Normals are sent for every corner, so the normal indices are always checked; texture indices
    // are checked only when texture points are sent.
    CheckIndices(VertexIndexList, n, mesh.VertexPositions.Count());
    CheckIndices(normalIndices, n, mesh.VertexNormals.Count());
    if (texCoords) CheckIndices(texIndices, n, mesh.TextureCoords.Count());
    TTexCoordRouting& routing = StatesOf(rci).TexCoordRouting();
    glBegin(primitive);
    for (int k = 0; k < n; ++k) {
        // Every corner gets a normal, unlike DrawVertexArrays, which sends normals only when there
        // is one per position.
        glNormal3fv(&mesh.VertexNormals[normalIndices[k]].x);
        if (texCoords) {
            const TXyz& st = mesh.TextureCoords[texIndices[k]];
            routing.TexCoord2f(st.x, st.y);
        }
        glVertex3fv(&mesh.VertexPositions[VertexIndexList[k]].x);
    }
    glEnd();
}

void TFGVertexNormalTexIndexList::MakeCornerArrays(const TIntegerList& normalIndices, const TIntegerList& texIndices,
                                                   bool texCoords) {
    TCornerArrays& a = arrays_;
    const TFGVertexNormalTexIndexList& group = *this;
    const int n = group.VertexIndexList.Count();
    // Starting from a default TCornerArrays drops the filled data as well, so FillCornerArrays
    // runs again before the next drawing.
    a = TCornerArrays{};
    a.Made = true;
    a.TexCoords = texCoords;
    // The revisions let DrawFromArrays tell when an index list has changed.
    a.VertexIndices = group.VertexIndexList.Revision();
    a.NormalIndices = group.NormalIndexList.Revision();
    a.TexIndices = group.TexCoordIndexList.Revision();
    a.Elements.reserve(std::size_t(n));
    // The first corner with the same three indices stands for all of them.
    struct TKeyHash {
        std::size_t operator()(const std::array<std::int32_t, 3>& key) const noexcept {
            const auto mix = [](std::uint64_t h, std::int32_t v) { return (h ^ std::uint32_t(v)) * 0x100000001B3ull; };
            return std::size_t(mix(mix(mix(0xCBF29CE484222325ull, key[0]), key[1]), key[2]));
        }
    };
    std::unordered_map<std::array<std::int32_t, 3>, std::uint32_t, TKeyHash> distinct;
    distinct.reserve(std::size_t(n));
    for (int k = 0; k < n; ++k) {
        const std::array<std::int32_t, 3> key{group.VertexIndexList[k], normalIndices[k],
                                              texCoords ? texIndices[k] : 0};
        // A new corner gets the next number; a repeat reuses the first one's. Corners (5,0) (6,0)
        // (5,0) give Vertex {5,6} and Elements {0,1,0}.
        const auto [found, added] = distinct.try_emplace(key, std::uint32_t(a.Vertex.size()));
        if (added) {
            a.Vertex.push_back(key[0]);
            a.Normal.push_back(key[1]);
            a.Tex.push_back(key[2]);
            // The maxima and the negative flag let DrawFromArrays check only the distinct corners.
            a.MaxVertex = std::max(a.MaxVertex, key[0]);
            a.MaxNormal = std::max(a.MaxNormal, key[1]);
            a.MaxTex = std::max(a.MaxTex, key[2]);
            a.AnyNegative = a.AnyNegative || key[0] < 0 || key[1] < 0 || key[2] < 0;
        }
        a.Elements.push_back(found->second);
    }
}

void TFGVertexNormalTexIndexList::FillCornerArrays(const TMeshObject& mesh) {
    TCornerArrays& a = arrays_;
    const std::size_t count = a.Vertex.size();
    a.PositionData.resize(3 * count);
    a.NormalData.resize(3 * count);
    // TexData stays empty when the corners carry no texture points.
    a.TexData.resize(a.TexCoords ? 2 * count : 0);
    for (std::size_t u = 0; u < count; ++u) {
        const TXyz& p = mesh.VertexPositions[a.Vertex[u]];
        const TXyz& normal = mesh.VertexNormals[a.Normal[u]];
        std::copy_n(&p.x, 3, &a.PositionData[3 * u]);
        std::copy_n(&normal.x, 3, &a.NormalData[3 * u]);
        if (a.TexCoords) {
            const TXyz& st = mesh.TextureCoords[a.Tex[u]];
            a.TexData[2 * u] = st.x;
            a.TexData[2 * u + 1] = st.y;
        }
    }
    a.Filled = true;
    // The owner and its revisions are recorded here for DrawFromArrays' decision to refill.
    a.Owner = &mesh;
    a.Positions = mesh.VertexPositions.Revision();
    a.Normals = mesh.VertexNormals.Revision();
    a.TexPoints = mesh.TextureCoords.Revision();
}

void TFGVertexNormalTexIndexList::DrawFromArrays(TRenderContextInfo& rci, unsigned primitive,
                                                 const TIntegerList& normalIndices, const TIntegerList& texIndices,
                                                 bool texCoords) {
    const TFGVertexNormalTexIndexList& group = *this;
    const TMeshObject& mesh = OwnerMesh();
    TCornerArrays& a = arrays_;
    // The arrays are made again when they were never made, when the texture choice has flipped, or
    // when any index list's revision has moved.
    if (!a.Made || a.TexCoords != texCoords || a.VertexIndices != group.VertexIndexList.Revision() ||
        a.NormalIndices != group.NormalIndexList.Revision() || a.TexIndices != group.TexCoordIndexList.Revision())
        MakeCornerArrays(normalIndices, texIndices, texCoords);
    // The checks of the plain way, on the distinct corners.
    Assert(!a.AnyNegative && a.MaxVertex < mesh.VertexPositions.Count() && a.MaxNormal < mesh.VertexNormals.Count());
    Assert(!texCoords || a.MaxTex < mesh.TextureCoords.Count());
    // An empty group returns after the checks and before any fill.
    if (a.Elements.empty()) return;
    // The arrays are refilled when another mesh is the owner or when any of its three lists'
    // revisions has moved.
    if (!a.Filled || a.Owner != &mesh || a.Positions != mesh.VertexPositions.Revision() ||
        a.Normals != mesh.VertexNormals.Revision() || a.TexPoints != mesh.TextureCoords.Revision())
        FillCornerArrays(mesh);

    TTexCoordRouting& routing = StatesOf(rci).TexCoordRouting();
    // The client array state in place before the group is restored by glPopClientAttrib. The
    // colour array is disabled so that no colour pointer is read for these vertices.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glVertexPointer(3, GL_FLOAT, 0, a.PositionData.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glNormalPointer(GL_FLOAT, 0, a.NormalData.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (texCoords) {
        routing.TexCoordPointer(2, GL_FLOAT, 0, a.TexData.data());
        routing.EnableTexCoordArray();
    } else {
        routing.DisableTexCoordArray();
    }
    // The primitive came from ImmediatePrimitive, so quads never reach this call.
    glDrawElements(primitive, GLsizei(a.Elements.size()), GL_UNSIGNED_INT, a.Elements.data());
    glPopClientAttrib();
    // What one call per corner leaves behind: the last corner's normal and texture point are
    // the current ones.
    const std::uint32_t last = a.Elements.back();
    glNormal3fv(&a.NormalData[3 * std::size_t(last)]);
    if (texCoords) routing.TexCoord2f(a.TexData[2 * std::size_t(last)], a.TexData[2 * std::size_t(last) + 1]);
}

void TFGIndexTexCoordList::DrawObject(TRenderContextInfo& rci) {
    const int n = VertexIndexList.Count();
    // One texture coordinate per index entry.
    Assert(CornerTexCoords.Count() == n);
    const GLenum primitive = ImmediatePrimitive(PrimitiveMode);
    const TMeshObject& mesh = OwnerMesh();
    const int vertices = mesh.VertexPositions.Count();
    // Colours and normals are sent only with one per position, and they use the vertex index, so
    // only vertex indices need checking.
    const bool colours = mesh.VertexColors.Count() == vertices;
    const bool normals = mesh.VertexNormals.Count() == vertices;
    CheckIndices(VertexIndexList, n, vertices);
    TTexCoordRouting& routing = StatesOf(rci).TexCoordRouting();
    glBegin(primitive);
    for (int k = 0; k < n; ++k) {
        const int index = VertexIndexList[k];
        // The texture coordinate is taken by corner position k, not by vertex index.
        routing.TexCoord2f(CornerTexCoords[k].x, CornerTexCoords[k].y);
        if (colours) glColor4fv(&mesh.VertexColors[index].x);
        if (normals) glNormal3fv(&mesh.VertexNormals[index].x);
        glVertex3fv(&mesh.VertexPositions[index].x);
    }
    glEnd();
}

}  // namespace kzmv
