/*
 * Implements the scene object tree and its scene. Objects own their children, pass their scene
 * pointer down the whole subtree, and report each change of placement or structure to the scene.
 * The scene forwards those changes to its registered viewers unless updates are held. Rendering
 * walks the tree: each object multiplies its local matrix onto the OpenGL stack, draws its
 * material passes, then renders its children, so nested matrices compose. Geometry comes directly
 * or from a display list that is compiled on first draw and recompiled after InvalidateStructure.
 */
#include "platform/scene/scene_objects.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/exceptions.h"

namespace kzmv {

void TCoordinates::Set(const TVector4f& value) {
    // All four components are compared exactly; writing an unchanged value signals nothing.
    if (value.x == value_.x && value.y == value_.y && value.z == value_.z && value.w == value_.w) return;
    value_ = value;
    owner_.TransformationChanged();
}

// ---- TSceneObject -----------------------------------------------------------------------

TSceneObject::TSceneObject() = default;

// Popping from the back destroys the children in the reverse of the order they were adopted.
TSceneObject::~TSceneObject() {
    // Children go first, last to first, while this object is still whole.
    while (!children_.empty()) children_.pop_back();
}

void TSceneObject::AdoptChild(std::unique_ptr<TSceneObject> child) {
    // A child can be adopted only while it has no parent, so each object sits in one place in the
    // tree.
    Assert(child != nullptr && child->parent_ == nullptr);
    child->parent_ = this;
    // The whole adopted subtree takes on this object's scene, or none.
    child->SetScene(scene_);
    children_.push_back(std::move(child));
    SignalChange();
}

void TSceneObject::SetScene(TScene* scene) {
    scene_ = scene;
    for (auto& child : children_) child->SetScene(scene);
}

namespace {

TXyz Normalize(const TXyz& v) {
    const float length = Length(v);
    // A zero vector comes back unchanged, which leaves a zero row in the matrix.
    return length > 0 ? v * (1.0f / length) : v;
}

}  // namespace

TMat44 TSceneObject::LocalMatrix() const {
    const TXyz direction = Normalize(Direction.AsAffine());
    const TXyz up = Normalize(Up.AsAffine());
    // Left is Up x Direction, so the defaults Up (0,1,0) and Direction (0,0,1) give (1,0,0).
    // Direction and Up are not forced to be perpendicular.
    const TXyz left = Normalize(Cross(up, direction));
    const TVector4f& s = Scale.AsVector();
    const TVector4f& p = Position.AsVector();
    TMat44 m = IdentityMatrix;
    // Each scale component stretches one axis row; Scale (2,1,1) doubles the left axis.
    const TXyz rows[3] = {left * s.x, up * s.y, direction * s.z};
    for (int i = 0; i < 3; ++i) {
        m.m[i][0] = rows[i].x;
        m.m[i][1] = rows[i].y;
        m.m[i][2] = rows[i].z;
    }
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}

TMat44 TSceneObject::AbsoluteMatrix() const {
    const TMat44 local = LocalMatrix();
    // In the row-vector convention local comes first, then the parent's. Each call recurses up to
    // the root.
    return parent_ != nullptr ? MultiplyMatrices(local, parent_->AbsoluteMatrix()) : local;
}

TXyz TSceneObject::AbsolutePosition() const {
    const TMat44 m = AbsoluteMatrix();
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

TVector4f TSceneObject::LocalToAbsolute(const TVector4f& v) const { return TransformXyzw(v, AbsoluteMatrix()); }

TVector4f TSceneObject::AbsoluteToLocal(const TVector4f& v) const {
    return TransformXyzw(v, InverseOf(AbsoluteMatrix()));
}

void TSceneObject::TransformationChanged() { SignalChange(); }

void TSceneObject::SignalChange() {
    if (scene_ != nullptr) scene_->SignalChange();
}

void TSceneObject::AdvanceTime(const TProgressTimes& times) {
    for (auto& child : children_) child->AdvanceTime(times);
    if (OnProgress) OnProgress(*this, times);
}

void TSceneObject::InvalidateStructure() {
    structureChanged_ = true;
    SignalChange();
}

void TSceneObject::Render(TRenderContextInfo& rci) {
    if (!Visible) return;
    const TMat44 local = LocalMatrix();
    glPushMatrix();
    glMultMatrixf(&local.m[0][0]);  // row-vector matrices are OpenGL's column-major layout
    RenderObject(rci, true, true);
    glPopMatrix();
}

void TSceneObject::RenderObject(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
    if (drawSelf) {
        ApplyOwnMaterial(rci);
        // The geometry is drawn at least once, then again for as long as UnApplyOwnMaterial asks
        // for another pass.
        do {
            DrawGeometry(rci);
        } while (UnApplyOwnMaterial(rci));
    }
    if (drawChildren) RenderChildren(rci);
}

void TSceneObject::DrawGeometry(TRenderContextInfo& rci) {
    if (directDraw_) {
        EmitGeometry(rci);
        return;
    }
    // The list name is created on first use and reused after each invalidation.
    if (displayList_ == 0 || structureChanged_) {
        if (displayList_ == 0) displayList_ = glGenLists(1);
        glNewList(displayList_, GL_COMPILE);
        try {
            EmitGeometry(rci);
        } catch (...) {
            glEndList();
            throw;
        }
        glEndList();
        structureChanged_ = false;
    }
    // GL_COMPILE only records, so the list is called even on the pass that compiled it.
    glCallList(displayList_);
}

void TSceneObject::RenderChildren(TRenderContextInfo& rci) {
    for (auto& child : children_) child->Render(rci);
}

void TSceneObject::EmitGeometry(TRenderContextInfo&) {}

void TSceneObject::ReleaseGraphicsHandles() {
    // Display lists belong to the context current while drawing; the caller makes it current.
    if (displayList_ != 0) glDeleteLists(displayList_, 1);
    displayList_ = 0;
    // Marking the structure changed makes the next draw create and record a fresh list.
    structureChanged_ = true;
}

void TSceneObject::ApplyOwnMaterial(TRenderContextInfo&) {}
bool TSceneObject::UnApplyOwnMaterial(TRenderContextInfo&) { return false; }

// ---- TScene -----------------------------------------------------------------------------

TScene::TScene() : objects_(std::make_unique<TSceneObject>()) { objects_->SetScene(this); }

TScene::~TScene() {
    // The tree is unlinked first, so signals raised while objects are destroyed do not reach this
    // scene.
    objects_->SetScene(nullptr);
    objects_.reset();
}

void TScene::SignalChange() {
    // Changes made while updates are held are dropped here; EndUpdate then announces one.
    if (holds_ > 0) return;
    for (TSceneViewerLink* viewer : viewers_) viewer->SceneChanged();
}

void TScene::BeginUpdate() { ++holds_; }

void TScene::EndUpdate() {
    Assert(holds_ > 0);
    // Only the outermost release announces; nested releases only count down.
    if (--holds_ == 0) SignalChange();
}

void TScene::AddViewer(TSceneViewerLink& viewer) {
    // A viewer already registered is not added twice.
    if (std::find(viewers_.begin(), viewers_.end(), &viewer) == viewers_.end()) viewers_.push_back(&viewer);
}

void TScene::RemoveViewer(TSceneViewerLink& viewer) {
    viewers_.erase(std::remove(viewers_.begin(), viewers_.end(), &viewer), viewers_.end());
}

void TScene::AdvanceTime(const TProgressTimes& times) {
    // Only the root's children advance; the root's own OnProgress and matrix are never used here
    // or in Render.
    for (int i = 0; i < objects_->Count(); ++i) objects_->Child(i).AdvanceTime(times);
}

void TScene::Render(TRenderContextInfo& rci) {
    for (int i = 0; i < objects_->Count(); ++i) objects_->Child(i).Render(rci);
}

}  // namespace kzmv
