/*
 * Implements the mesh scene object. The library and winding setters keep each removal-notice
 * registration paired with the stored pointer, and every change goes through InvalidateStructure,
 * which drops the cached half extents, unbinds materials and re-prepares the mesh objects. Drawing
 * runs RenderObject, then DrawSelf, then DrawGeometry, with scoped guards switching lightmap
 * texture-coordinate routing and front-face winding so the state is restored even when drawing
 * throws. Materials are bound on the first DrawSelf that uses them and stay bound until a setting
 * changes. Extents, centroid and auto-centering fold over every mesh object, and CopyFrom reuses
 * the setters so the copied library links are registered too.
 */
#include "meshes/base_mesh.h"

#include <GL/gl.h>

#include <cmath>
#include <limits>

#include "core/exceptions.h"
#include "meshes/skeleton_mesh_object.h"
#include "meshes/vector_files.h"
#include "platform/scene/gl_state_cache.h"
#include "platform/scene/materials.h"
#include "platform/scene/render_context.h"

namespace kzmv {

TBaseMesh::TBaseMesh()
    : meshObjects_(std::make_unique<TMeshObjectList>()), skeleton_(std::make_unique<TSkeleton>(this)) {
    // Both back-pointers are set in the body, after the initializer list has created the list and
    // the skeleton, so the skeleton pointer is already valid here.
    meshObjects_->Owner = this;
    meshObjects_->SkinningSkeleton = skeleton_.get();
}

TBaseMesh::~TBaseMesh() {
    // The libraries are shared, so their graphics handles stay; the component's own
    // destruction withdraws the removal notices.
    UnbindMeshMaterials();
    skeleton_.reset();
    meshObjects_.reset();
}

// ---- settings ---------------------------------------------------------------------------

void TBaseMesh::SetNormalsOrientation(TMeshNormalsOrientation value) {
    // Setting the same value returns early, so no needless invalidation happens.
    if (value == normalsOrientation_) return;
    normalsOrientation_ = value;
    InvalidateStructure();
}

void TBaseMesh::SetMaterialLibrary(TMaterialLibrary* library) {
    if (library == materialLibrary_) return;
    // Materials bound from the old library are unbound before the link changes.
    if (materialsBound_) UnbindMeshMaterials();
    if (materialLibrary_ != nullptr) {
        // This is the class's own override, so it releases the handles of both libraries and the
        // scene object's, not only those of the library being replaced.
        ReleaseGraphicsHandles();
        // Withdrawing the notice means a later destruction of the old library no longer reaches
        // RemovalNotice here.
        materialLibrary_->RemoveFreeNotification(*this);
    }
    materialLibrary_ = library;
    // Registering makes RemovalNotice run when the new library is destroyed, so the pointer never
    // outlives it unnoticed.
    if (materialLibrary_ != nullptr) materialLibrary_->FreeNotification(*this);
    InvalidateStructure();
}

void TBaseMesh::SetLightmapLibrary(TMaterialLibrary* library) {
    if (library == lightmapLibrary_) return;
    if (lightmapLibrary_ != nullptr) {
        ReleaseGraphicsHandles();
        lightmapLibrary_->RemoveFreeNotification(*this);
    }
    lightmapLibrary_ = library;
    if (lightmapLibrary_ != nullptr) lightmapLibrary_->FreeNotification(*this);
    InvalidateStructure();
}

void TBaseMesh::SetUseMeshMaterials(bool value) {
    if (value == useMeshMaterials_) return;
    useMeshMaterials_ = value;
    // Turning the flag off unbinds at once; turning it on binds nothing here, since DrawSelf binds
    // on the next draw.
    if (materialsBound_ && !value) UnbindMeshMaterials();
    InvalidateStructure();
}

void TBaseMesh::RemovalNotice(TComponent& component) {
    // The library is going away: forget it without touching its materials.
    if (&component == materialLibrary_) {
        if (materialsBound_) UnbindMeshMaterials();
        materialLibrary_ = nullptr;
        InvalidateStructure();
    }
    // Checked separately from the material library, so one library used for both roles clears both
    // links.
    if (&component == lightmapLibrary_) {
        lightmapLibrary_ = nullptr;
        InvalidateStructure();
    }
    TSceneObject::RemovalNotice(component);
}

// ---- materials --------------------------------------------------------------------------

void TBaseMesh::BindMeshMaterials() {
    // A fresh bind always replaces an earlier one, so materials are never bound twice.
    if (materialsBound_) UnbindMeshMaterials();
    meshObjects_->BindMaterials(materialLibrary_);
    materialsBound_ = true;
}

void TBaseMesh::UnbindMeshMaterials() {
    // Returns at once when nothing is bound, so callers need not check the flag.
    if (!materialsBound_) return;
    meshObjects_->UnbindMaterials();
    materialsBound_ = false;
}

void TBaseMesh::InvalidateStructure() {
    // A negative x marks the cached half extents as invalid; LocalHalfExtents recomputes them on
    // the next call.
    halfExtents_.x = -1;
    // After this, the next DrawSelf binds again against the current library and mesh objects.
    UnbindMeshMaterials();
    meshObjects_->Prepare();
    TSceneObject::InvalidateStructure();
}

void TBaseMesh::ReleaseGraphicsHandles() {
    if (materialLibrary_ != nullptr) materialLibrary_->ReleaseGraphicsHandles();
    if (lightmapLibrary_ != nullptr) lightmapLibrary_->ReleaseGraphicsHandles();
    TSceneObject::ReleaseGraphicsHandles();
}

// ---- drawing ----------------------------------------------------------------------------

void TBaseMesh::EmitGeometry(TRenderContextInfo& rci) { meshObjects_->BuildList(rci); }

void TBaseMesh::PrepareCachedDrawing(TRenderContextInfo& rci) {
    // Prepares the mesh objects' cached lists and then those of each lightmap material, so both
    // are ready before drawing.
    meshObjects_->PrepareBuildList(rci);
    if (lightmapLibrary_ != nullptr)
        for (int i = 0; i < lightmapLibrary_->Materials.Count(); ++i) lightmapLibrary_->Materials[i].PrepareBuildList();
}

namespace {

// Each of these switches one piece of drawing state for its own lifetime, so that an error
// while the geometry is drawn leaves the state as it was found for the objects drawn later.
class TScopedLightmapRouting {
public:
    // The pointer is null when the routing is off, which tells the destructor whether to switch it
    // back.
    TScopedLightmapRouting(TTexCoordRouting& routing, bool on) : routing_(on ? &routing : nullptr) {
        if (routing_ != nullptr) routing_->SetLightmapState(true);
    }
    ~TScopedLightmapRouting() {
        if (routing_ != nullptr) routing_->SetLightmapState(false);
    }
    TScopedLightmapRouting(const TScopedLightmapRouting&) = delete;
    TScopedLightmapRouting& operator=(const TScopedLightmapRouting&) = delete;

private:
    TTexCoordRouting* routing_;
};

class TScopedWindingFlip {
public:
    // The destructor repeats InvertFrontFace, pairing each inversion with a second one; nothing is
    // touched when no flip is asked for.
    TScopedWindingFlip(TGLStateCache& states, bool flip) : states_(flip ? &states : nullptr) {
        if (states_ != nullptr) states_->InvertFrontFace();
    }
    ~TScopedWindingFlip() {
        if (states_ != nullptr) states_->InvertFrontFace();
    }
    TScopedWindingFlip(const TScopedWindingFlip&) = delete;
    TScopedWindingFlip& operator=(const TScopedWindingFlip&) = delete;

private:
    TGLStateCache* states_;
};

}  // namespace

void TBaseMesh::RenderObject(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
    {
        // The inner scope ends the lightmap routing before the children are drawn, so the children
        // do not inherit it.
        const TScopedLightmapRouting lightmapRouting(rci.GLStates->TexCoordRouting(), lightmapLibrary_ != nullptr);
        if (drawSelf) DrawSelf(rci);
    }
    if (drawChildren) RenderChildren(rci);
}

void TBaseMesh::DrawSelf(TRenderContextInfo& rci) {
    // Only these two orientations are handled by the winding guard below.
    Assert(normalsOrientation_ == TMeshNormalsOrientation::mnoDefault ||
           normalsOrientation_ == TMeshNormalsOrientation::mnoInvert);
    const TScopedWindingFlip windingFlip(*rci.GLStates, normalsOrientation_ == TMeshNormalsOrientation::mnoInvert);
    // With materials ignored, the geometry is still drawn under the winding flip, but the
    // context's libraries are left as they are.
    if (rci.IgnoreMaterials) {
        DrawGeometry(rci);
        return;
    }
    if (useMeshMaterials_ && materialLibrary_ != nullptr) {
        rci.MaterialLibrary = materialLibrary_;
        if (!materialsBound_) BindMeshMaterials();
    } else {
        // Cleared so that a library set by an earlier object is not used for this one.
        rci.MaterialLibrary = nullptr;
    }
    rci.LightmapLibrary = lightmapLibrary_;
    try {
        // The cached list is built only when the mesh does not draw directly and has no valid list
        // yet.
        if (!DirectDraw() && !HasValidCachedList()) PrepareCachedDrawing(rci);
        ApplyOwnMaterial(rci);
        // Draws once, then again for each time UnApplyOwnMaterial returns true, one pass per
        // material pass.
        do {
            DrawGeometry(rci);
        } while (UnApplyOwnMaterial(rci));
    } catch (...) {
        // Cleared before rethrowing, so the context never keeps this mesh's material library after
        // DrawSelf ends, whether or not it throws.
        rci.MaterialLibrary = nullptr;
        throw;
    }
    rci.MaterialLibrary = nullptr;
}

// ---- extents ----------------------------------------------------------------------------

TVector4f TBaseMesh::LocalHalfExtents() {
    if (halfExtents_.x >= 0) return {halfExtents_.x, halfExtents_.y, halfExtents_.z, 0};
    TXyz minimum, maximum;
    meshObjects_->GetExtents(minimum, maximum);
    // Each half extent is the larger absolute value of that axis's minimum and maximum, giving a
    // box symmetric about the origin: x from -1 to 3 gives 3.
    halfExtents_ = {std::max(std::fabs(minimum.x), std::fabs(maximum.x)),
                    std::max(std::fabs(minimum.y), std::fabs(maximum.y)),
                    std::max(std::fabs(minimum.z), std::fabs(maximum.z)), 0};
    return halfExtents_;
}

void TBaseMesh::MeshExtents(TXyz& minimum, TXyz& maximum) const {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Starting from plus and minus infinity, a mesh with no objects leaves minimum at +inf and
    // maximum at -inf.
    minimum = {inf, inf, inf};
    maximum = {-inf, -inf, -inf};
    for (int i = 0; i < meshObjects_->Count(); ++i) {
        TXyz lo, hi;
        (*meshObjects_)[i].VertexBounds(lo, hi);
        minimum = {std::min(minimum.x, lo.x), std::min(minimum.y, lo.y), std::min(minimum.z, lo.z)};
        maximum = {std::max(maximum.x, hi.x), std::max(maximum.y, hi.y), std::max(maximum.z, hi.z)};
    }
}

TXyz TBaseMesh::VertexCentroid() const {
    TXyz sum;
    int count = 0;
    for (int i = 0; i < meshObjects_->Count(); ++i) (*meshObjects_)[i].AccumulateVertexSum(sum, count);
    // With no vertices the origin is returned, which avoids a division by zero.
    if (count < 1) return {};
    // For example, a sum of (6, 0, 0) over 3 vertices gives (2, 0, 0).
    return sum * (1.0f / static_cast<float>(count));
}

void TBaseMesh::ApplyAutoCentering() {
    TXyz delta;
    // The barycenter flag overrides the axis flags: all three axes are moved by the negative
    // centroid, whatever the X, Y and Z bits say.
    if (AutoCentering & macUseBarycenter) {
        delta = VertexCentroid() * -1.0f;
    } else {
        TXyz minimum, maximum;
        MeshExtents(minimum, maximum);
        // Only axes whose bit is set are centred: minimum.x 2 and maximum.x 6 give delta.x -4.
        if (AutoCentering & macCenterX) delta.x = -(minimum.x + maximum.x) / 2;
        if (AutoCentering & macCenterY) delta.y = -(minimum.y + maximum.y) / 2;
        if (AutoCentering & macCenterZ) delta.z = -(minimum.z + maximum.z) / 2;
    }
    meshObjects_->OffsetVertices(delta);
}

// ---- skeleton owner ---------------------------------------------------------------------

int TBaseMesh::MeshObjectCount() const { return meshObjects_->Count(); }

void TBaseMesh::ApplyActiveFrameToSkinnedMeshes(bool normalize) {
    // Only skeleton mesh objects receive the active frame; others fail the dynamic_cast and are
    // skipped.
    for (int i = 0; i < meshObjects_->Count(); ++i)
        if (auto* skinned = dynamic_cast<TSkeletonMeshObject*>(&(*meshObjects_)[i]))
            skinned->ApplyActiveFrame(*skeleton_, normalize);
}

// ---- copying ----------------------------------------------------------------------------

void TBaseMesh::CopyFrom(const TBaseMesh& source) {
    // Copying a mesh onto itself does nothing.
    if (&source == this) return;
    SetNormalsOrientation(source.normalsOrientation_);
    // The library links are registered like any set link, so a copy never keeps using a
    // library that has been destroyed.
    SetMaterialLibrary(source.materialLibrary_);
    SetLightmapLibrary(source.lightmapLibrary_);
    halfExtents_ = source.halfExtents_;
    // Assigned directly, without the setter's invalidation; the final InvalidateStructure covers
    // it.
    useMeshMaterials_ = source.useMeshMaterials_;
    OverlaySkeleton = source.OverlaySkeleton;
    SkipMissingTextures = source.SkipMissingTextures;
    AutoCentering = source.AutoCentering;
    // The qualified call selects the TPersistentObject copy for the skeleton and the mesh objects.
    skeleton_->TPersistentObject::CopyFrom(*source.skeleton_);
    meshObjects_->TPersistentObject::CopyFrom(*source.meshObjects_);
    // This last invalidation discards the half extents copied above and any binding, since the
    // mesh objects have changed.
    InvalidateStructure();
}

// ---- model data hooks -------------------------------------------------------------------

void TBaseMesh::ConfigureReader(TVectorFile& reader) { reader.SetNormalsOrientation(normalsOrientation_); }

// Any change to the model data goes through a full structure invalidation.
void TBaseMesh::ModelDataChanged() { InvalidateStructure(); }

}  // namespace kzmv
