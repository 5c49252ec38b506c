#pragma once
// Growable typed lists of plain values. They grow by GrowStep items at a time, or to an exact
// size through Reserve, Resize and CopyFrom; item access by index is unchecked.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/exceptions.h"
#include "core/persistent_classes.h"
#include "core/vector_geometry.h"

namespace kzmv {

class TBaseList : public TPersistentObject {
public:
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    int GrowStep = 16;
    // When set (the default), Resize zero-fills the items it adds.
    bool ZeroOnResize = true;

    virtual void Reserve(int capacity) = 0;
    // n must not be negative.
    void Resize(int n);
    void AppendZeros(int n);
    void Clear() {
        Touch();
        count_ = 0;
    }

    // Changes whenever the items may have changed: every non-const operation counts, item
    // access and Data() included. Whoever keeps something derived from the items (the skinned
    // mesh keeps what it last wrote) can tell that nobody has had a hand on them since.
    std::uint64_t Revision() const { return revision_; }

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

protected:
    virtual int ItemSize() const = 0;
    virtual std::byte* RawItems() = 0;
    virtual const std::byte* RawItems() const = 0;

    void Touch() { ++revision_; }

    int count_ = 0;
    int capacity_ = 0;

private:
    std::uint64_t revision_ = 0;
};

// Storage is a vector whose size is the list's capacity; items past Count() are spare (zero
// when the capacity grew over them). The capacity callers read follows the list rules (GrowStep
// at a time, or exact), but the vector's own room grows at least twofold, so that growing by
// small steps copies each item a bounded number of times.
template <class T, class Base>
class TTypedList : public Base {
public:
    using Item = T;

    void Reserve(int capacity) override {
        // Moving the items to new storage changes none of them; dropping some does.
        if (capacity < this->count_) this->Touch();
        if (capacity == this->capacity_) return;
        const auto size = static_cast<std::size_t>(capacity);
        if (size > items_.capacity()) items_.reserve(std::max(size, 2 * items_.capacity()));
        items_.resize(size);
        // A list reserved down to a quarter of its room or less gives the rest back.
        if (size <= items_.capacity() / 4) items_.shrink_to_fit();
        this->capacity_ = capacity;
        if (this->count_ > capacity) this->count_ = capacity;
    }

    int Append(const T& item) {
        this->Touch();
        // A GrowStep below one would leave no room for the new item.
        if (this->count_ == this->capacity_) Reserve(this->capacity_ + std::max(this->GrowStep, 1));
        items_[this->count_] = item;
        return this->count_++;
    }

    const T& ItemAt(int index) const { return items_[index]; }
    void StoreAt(int index, const T& item) {
        this->Touch();
        items_[index] = item;
    }
    T& operator[](int index) {
        this->Touch();
        return items_[index];
    }
    const T& operator[](int index) const { return items_[index]; }
    T* Data() {
        this->Touch();
        return items_.data();
    }
    const T* Data() const { return items_.data(); }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + this->count_; }
    T* begin() {
        this->Touch();
        return items_.data();
    }
    T* end() {
        this->Touch();
        return items_.data() + this->count_;
    }

    // Becomes a copy of another list of the same class; an absent source empties the list
    // and frees its storage.
    void CopyFrom(const TTypedList* source) {
        if (source == this) return;
        this->Touch();
        if (source == nullptr) {
            Reserve(0);
            this->count_ = 0;
            return;
        }
        Reserve(source->count_);
        this->GrowStep = source->GrowStep;
        this->count_ = this->capacity_;
        std::copy(source->items_.begin(), source->items_.begin() + source->count_, items_.begin());
    }
    void CopyFrom(const TTypedList& source) { CopyFrom(&source); }
    // Through the persistent interface (Duplicate included) the list rules apply as well.
    void CopyFrom(const TPersistentObject& source) override {
        const auto* list = dynamic_cast<const TTypedList*>(&source);
        if (list != nullptr && std::strcmp(source.ClassName(), this->ClassName()) == 0)
            CopyFrom(list);
        else
            TPersistentObject::CopyFrom(source);  // raises the conversion error
    }

protected:
    int ItemSize() const override { return static_cast<int>(sizeof(T)); }
    std::byte* RawItems() override {
        this->Touch();
        return reinterpret_cast<std::byte*>(items_.data());
    }
    const std::byte* RawItems() const override { return reinterpret_cast<const std::byte*>(items_.data()); }

private:
    std::vector<T> items_;
};

// Whole-list operations of lists of vectors, on the x, y and z of each item.
class TBaseVectorList : public TBaseList {
public:
    virtual void GetExtents(TXyz& minimum, TXyz& maximum) const = 0;
    virtual TXyz Sum() const = 0;
    virtual void NormalizeAll() = 0;
    // The greatest distance between an item and the item of the same index in `other`.
    virtual float MaxSpacing(const TBaseVectorList& other) const = 0;
    virtual void Translate(const TXyz& delta) = 0;
    virtual void TranslateItems(const TBaseVectorList& deltas) = 0;
    virtual void TranslateItemsNegative(const TBaseVectorList& deltas) = 0;
    // Items := a + t (b - a); nothing happens when a or b is of another class.
    virtual void LerpFrom(const TBaseVectorList& a, const TBaseVectorList& b, float t) = 0;
    // Item i += other_i * f; other must have at least as many items.
    virtual void AddScaled(const TBaseVectorList& other, float f) = 0;

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

protected:
    virtual TXyz XyzAt(int index) const = 0;
    // The x, y, z of an item of any vector list, whatever its class.
    static TXyz XyzOf(const TBaseVectorList& list, int index) { return list.XyzAt(index); }
};

template <class T>
class TVectorListOf : public TTypedList<T, TBaseVectorList> {
public:
    void GetExtents(TXyz& minimum, TXyz& maximum) const override;
    TXyz Sum() const override;
    void NormalizeAll() override;
    float MaxSpacing(const TBaseVectorList& other) const override;
    void Translate(const TXyz& delta) override;
    void TranslateItems(const TBaseVectorList& deltas) override;
    void TranslateItemsNegative(const TBaseVectorList& deltas) override;
    void LerpFrom(const TBaseVectorList& a, const TBaseVectorList& b, float t) override;
    void AddScaled(const TBaseVectorList& other, float f) override;

protected:
    TXyz XyzAt(int index) const override {
        const T& v = this->ItemAt(index);
        return {v.x, v.y, v.z};
    }
};

class TAffineVectorList : public TVectorListOf<TXyz> {
    KZMV_PERSISTENT_CLASS(TAffineVectorList)
public:
    int AppendXyz(float x, float y, float z) { return Append({x, y, z}); }
    // Appends every item of another list; nothing for an absent or empty one.
    void AppendAll(const TAffineVectorList* other);
    // First index whose item equals v bit for bit, else -1.
    int IndexOfExact(const TXyz& v) const;
    int FindOrAppend(const TXyz& v);
    void ScaleAll(float f);
    // Item i := EulerBlend(a_i, b_i, t); copies a at t = 0 (or when a is b) and b at t = 1.
    void EulerLerpFrom(const TAffineVectorList& a, const TAffineVectorList& b, float t);
    void EulerAddScaled(const TAffineVectorList& other, float f);
};

class TVectorList : public TVectorListOf<TVector4f> {
    KZMV_PERSISTENT_CLASS(TVectorList)
};

class TQuaternionList : public TVectorListOf<TQuatXyzw> {
    KZMV_PERSISTENT_CLASS(TQuaternionList)
public:
    // Item i := SphericalBlend(a_i, b_i, t).
    void LerpFrom(const TBaseVectorList& a, const TBaseVectorList& b, float t) override;
    // q_i := q_i x SphericalBlend(identity, other_i, f).
    void AddScaled(const TBaseVectorList& other, float f) override;
};

class TTexPointList : public TTypedList<TTexPoint, TBaseList> {
    KZMV_PERSISTENT_CLASS(TTexPointList)
};

class TIntegerList : public TTypedList<std::int32_t, TBaseList> {
    KZMV_PERSISTENT_CLASS(TIntegerList)
};

class TSingleList : public TTypedList<float, TBaseList> {
    KZMV_PERSISTENT_CLASS(TSingleList)
};

}  // namespace kzmv
