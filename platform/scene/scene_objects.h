#pragma once
// Scene objects: a tree of objects placed by Position, Direction, Up and Scale, advanced by
// the frame clock and drawn once per render pass, either directly or from a cached
// OpenGL display list that InvalidateStructure drops.
#include <functional>
#include <memory>
#include <vector>

#include "core/vector_geometry.h"
#include "platform/components.h"

namespace kzmv {

class TSceneObject;
class TScene;
struct TRenderContextInfo;

// One vector of a scene object; writing it marks the object's transformation changed.
class TCoordinates {
public:
    TCoordinates(TSceneObject& owner, const TVector4f& initial) : owner_(owner), value_(initial) {}

    const TVector4f& AsVector() const { return value_; }
    TXyz AsAffine() const { return {value_.x, value_.y, value_.z}; }
    float X() const { return value_.x; }
    float Y() const { return value_.y; }
    float Z() const { return value_.z; }
    void SetX(float x) { Set({x, value_.y, value_.z, value_.w}); }
    void SetY(float y) { Set({value_.x, y, value_.z, value_.w}); }
    void SetZ(float z) { Set({value_.x, value_.y, z, value_.w}); }
    void SetPoint(float x, float y, float z) { Set({x, y, z, 1}); }
    void SetVector(float x, float y, float z) { Set({x, y, z, 0}); }
    void Set(const TVector4f& value);

private:
    TSceneObject& owner_;
    TVector4f value_;
};

// Elapsed time of one clock tick (seconds) and the clock's new time.
struct TProgressTimes {
    double deltaTime = 0;
    double newTime = 0;
};

class TSceneObject : public TComponent {
public:
    TSceneObject();
    ~TSceneObject() override;

    TCoordinates Position{*this, {0, 0, 0, 1}};
    TCoordinates Direction{*this, {0, 0, 1, 0}};
    TCoordinates Up{*this, {0, 1, 0, 0}};
    TCoordinates Scale{*this, {1, 1, 1, 0}};
    bool Visible = true;
    // Called once per clock tick, after the children have advanced.
    std::function<void(TSceneObject& sender, const TProgressTimes&)> OnProgress;

    // ---- tree ----
    TSceneObject* Parent() const { return parent_; }
    TScene* Scene() const { return scene_; }
    int Count() const { return static_cast<int>(children_.size()); }
    TSceneObject& Child(int index) const { return *children_[index]; }
    // Takes ownership and returns the child, so callers can keep a non-owning link.
    template <class T>
    T& AddChild(std::unique_ptr<T> child) {
        T& added = *child;
        AdoptChild(std::move(child));
        return added;
    }

    // ---- placement ----
    // Scaled axes in rows 0 to 2 (Up x Direction, Up, Direction), Position in row 3.
    TMat44 LocalMatrix() const;
    // LocalMatrix x the parent's absolute matrix.
    TMat44 AbsoluteMatrix() const;
    TXyz AbsolutePosition() const;
    TVector4f LocalToAbsolute(const TVector4f& v) const;
    TVector4f AbsoluteToLocal(const TVector4f& v) const;
    void TransformationChanged();

    // ---- time and drawing ----
    virtual void AdvanceTime(const TProgressTimes& times);
    // Drops the cached drawing and asks for a repaint.
    virtual void InvalidateStructure();
    // Draws the object and its children under its local matrix.
    void Render(TRenderContextInfo& rci);
    virtual void RenderObject(TRenderContextInfo& rci, bool drawSelf, bool drawChildren);
    // The geometry of the object in its own space; what the cached list records.
    virtual void EmitGeometry(TRenderContextInfo& rci);
    virtual void ReleaseGraphicsHandles();

    // A direct-draw object sends its geometry on every pass and never keeps a cached list.
    bool DirectDraw() const { return directDraw_; }
    void SetDirectDraw(bool on) { directDraw_ = on; }
    // Whether the cached list reflects the geometry.
    bool HasValidCachedList() const { return displayList_ != 0 && !structureChanged_; }
    void SignalChange();

protected:
    // The object's own material around its drawing; UnApply answers whether another pass
    // is wanted. The base object has none.
    virtual void ApplyOwnMaterial(TRenderContextInfo& rci);
    virtual bool UnApplyOwnMaterial(TRenderContextInfo& rci);
    // The geometry, directly or through the cached list, once per material pass.
    void DrawGeometry(TRenderContextInfo& rci);
    void RenderChildren(TRenderContextInfo& rci);

private:
    friend class TScene;
    void AdoptChild(std::unique_ptr<TSceneObject> child);
    void SetScene(TScene* scene);

    TSceneObject* parent_ = nullptr;
    TScene* scene_ = nullptr;
    std::vector<std::unique_ptr<TSceneObject>> children_;
    bool directDraw_ = false;
    bool structureChanged_ = true;
    unsigned displayList_ = 0;
};

// Something that shows the scene and repaints when told it changed.
class TSceneViewerLink {
public:
    virtual void SceneChanged() = 0;

protected:
    ~TSceneViewerLink() = default;
};

class TScene : public TComponent {
public:
    TScene();
    ~TScene() override;

    // The root of the object tree; its children are drawn in order.
    TSceneObject& Objects() { return *objects_; }

    // Asks every viewer to repaint, or remembers the change while updates are held.
    void SignalChange();
    // Holds nest; releasing the last one announces one change. A release without a hold is
    // an internal error.
    void BeginUpdate();
    void EndUpdate();
    bool UpdatesHeld() const { return holds_ > 0; }

    void AddViewer(TSceneViewerLink& viewer);
    void RemoveViewer(TSceneViewerLink& viewer);

    void AdvanceTime(const TProgressTimes& times);
    void Render(TRenderContextInfo& rci);

private:
    std::unique_ptr<TSceneObject> objects_;
    std::vector<TSceneViewerLink*> viewers_;
    int holds_ = 0;
};

}  // namespace kzmv
