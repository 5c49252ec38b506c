/*
 * Implements the lists whose items are raw bytes of one fixed size. TBaseList handles counts, zero
 * filling and an archive of a version, the count and the item size ahead of one raw block, and
 * TBaseVectorList appends a version of its own. TVectorListOf<T> gives geometric operations for
 * any item with x, y and z, while TAffineVectorList and TQuaternionList add exact search,
 * Euler-angle blending and rotation-aware blending. Six list classes register by name during
 * static initialisation so object-list archives can recreate them.
 */
#include "core/vector_lists.h"

#include <cmath>
#include <limits>

namespace kzmv {

// ---- TBaseList ----------------------------------------------------------------------------

void TBaseList::Resize(int n) {
    Assert(n >= 0);
    Touch();
    if (n > capacity_) Reserve(n);
    // Only growth is zeroed, and only when ZeroOnResize is set: count 3 growing to 5 with 12-byte
    // items clears 24 bytes from byte 36; shrinking keeps the storage.
    if (n > count_ && ZeroOnResize)
        std::memset(RawItems() + std::size_t(count_) * ItemSize(), 0, std::size_t(n - count_) * ItemSize());
    count_ = n;
}

void TBaseList::AppendZeros(int n) {
    if (n <= 0) return;
    Touch();
    if (count_ + n > capacity_) Reserve(count_ + n);
    std::memset(RawItems() + std::size_t(count_) * ItemSize(), 0, std::size_t(n) * ItemSize());
    count_ += n;
}

void TBaseList::StoreTo(TBinaryWriter& writer) const {
    // Layout: version 0, count, item size, then count times item size raw bytes; an empty list
    // writes no block.
    writer.WriteInteger(0);
    writer.WriteInteger(count_);
    writer.WriteInteger(ItemSize());
    if (count_ > 0) writer.WriteBlock({RawItems(), std::size_t(count_) * ItemSize()});
}

void TBaseList::RestoreFrom(TBinaryReader& reader) {
    ReadArchiveVersion(reader, *this, 0, 0);
    const std::int32_t count = reader.ReadInteger();
    const std::int32_t itemSize = reader.ReadInteger();
    // The item size must match this list's own, so an archive of 12-byte items is refused for a
    // list of 16-byte items instead of being reinterpreted.
    if (count < 0 || itemSize != ItemSize()) throw EReadError("Invalid archive value");
    reader.ExpectRoomFor(count, itemSize);
    Touch();
    // The count is zeroed before reserving and reading, so if ReadBlock raises, the list is left
    // empty rather than claiming half-read items.
    count_ = 0;
    Reserve(count);
    if (count > 0) reader.ReadBlock({RawItems(), std::size_t(count) * ItemSize()});
    count_ = count;
}

void TBaseVectorList::StoreTo(TBinaryWriter& writer) const {
    TBaseList::StoreTo(writer);
    writer.WriteInteger(0);
}

void TBaseVectorList::RestoreFrom(TBinaryReader& reader) {
    TBaseList::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
}

// ---- Vector lists -------------------------------------------------------------------------

namespace {

// The x, y, z of any vector type; the w of four-component types is carried along by the
// callers that need it.
template <class T>
void AddXyz(T& v, const TXyz& d, float f) {
    v.x += d.x * f;
    v.y += d.y * f;
    v.z += d.z * f;
}

}  // namespace

template <class T>
void TVectorListOf<T>::GetExtents(TXyz& minimum, TXyz& maximum) const {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // An empty list leaves minimum at +infinity and maximum at -infinity.
    minimum = {inf, inf, inf};
    maximum = {-inf, -inf, -inf};
    for (int i = 0; i < this->Count(); ++i) {
        const TXyz v = XyzAt(i);
        // A NaN component is passed over, since std::min and std::max keep the first argument when
        // a comparison is false.
        minimum = {std::min(minimum.x, v.x), std::min(minimum.y, v.y), std::min(minimum.z, v.z)};
        maximum = {std::max(maximum.x, v.x), std::max(maximum.y, v.y), std::max(maximum.z, v.z)};
    }
}

template <class T>
TXyz TVectorListOf<T>::Sum() const {
    TXyz sum;
    for (int i = 0; i < this->Count(); ++i) sum = sum + XyzAt(i);
    return sum;
}

template <class T>
void TVectorListOf<T>::NormalizeAll() {
    for (T& v : *this) {
        const float scale = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        v.x *= scale;
        v.y *= scale;
        v.z *= scale;
    }
}

template <class T>
float TVectorListOf<T>::MaxSpacing(const TBaseVectorList& other) const {
    Assert(other.Count() >= this->Count());
    float greatest = 0;
    for (int i = 0; i < this->Count(); ++i) greatest = std::max(greatest, Length(XyzAt(i) - this->XyzOf(other, i)));
    return greatest;
}

template <class T>
void TVectorListOf<T>::Translate(const TXyz& delta) {
    for (T& v : *this) AddXyz(v, delta, 1);
}

template <class T>
void TVectorListOf<T>::TranslateItems(const TBaseVectorList& deltas) {
    Assert(deltas.Count() >= this->Count());
    for (int i = 0; i < this->Count(); ++i) AddXyz((*this)[i], this->XyzOf(deltas, i), 1);
}

template <class T>
void TVectorListOf<T>::TranslateItemsNegative(const TBaseVectorList& deltas) {
    Assert(deltas.Count() >= this->Count());
    for (int i = 0; i < this->Count(); ++i) AddXyz((*this)[i], this->XyzOf(deltas, i), -1);
}

template <class T>
void TVectorListOf<T>::LerpFrom(const TBaseVectorList& a, const TBaseVectorList& b, float t) {
    const auto* la = dynamic_cast<const TVectorListOf<T>*>(&a);
    const auto* lb = dynamic_cast<const TVectorListOf<T>*>(&b);
    // Lists of another item type are left unblended and this list unchanged.
    if (la == nullptr || lb == nullptr) return;
    Assert(la->Count() == lb->Count());
    this->Reserve(la->Count());
    this->count_ = la->Count();
    for (int i = 0; i < this->count_; ++i) {
        const T& p = la->ItemAt(i);
        const T& q = lb->ItemAt(i);
        T& r = (*this)[i];
        r.x = p.x + t * (q.x - p.x);
        r.y = p.y + t * (q.y - p.y);
        r.z = p.z + t * (q.z - p.z);
        // Only item types with a w member blend it; TXyz has none.
        if constexpr (requires { r.w; }) r.w = p.w + t * (q.w - p.w);
    }
}

template <class T>
void TVectorListOf<T>::AddScaled(const TBaseVectorList& other, float f) {
    Assert(other.Count() >= this->Count());
    for (int i = 0; i < this->Count(); ++i) AddXyz((*this)[i], this->XyzOf(other, i), f);
}

// The member templates are defined in this file, so these three instantiations are what other
// files link against.
template class TVectorListOf<TXyz>;
template class TVectorListOf<TVector4f>;
template class TVectorListOf<TQuatXyzw>;

// ---- TAffineVectorList --------------------------------------------------------------------

void TAffineVectorList::AppendAll(const TAffineVectorList* other) {
    if (other == nullptr || other->Count() == 0) return;
    if (Count() + other->Count() > Capacity()) Reserve(Count() + other->Count());
    std::copy(other->begin(), other->end(), Data() + count_);
    count_ += other->Count();
}

int TAffineVectorList::IndexOfExact(const TXyz& v) const {
    // Bitwise, so 0 and -0 differ; the search is linear.
    for (int i = 0; i < Count(); ++i)
        if (BitEqual(ItemAt(i), v)) return i;
    return -1;
}

int TAffineVectorList::FindOrAppend(const TXyz& v) {
    const int found = IndexOfExact(v);
    // Each call searches linearly, so building a list of n distinct points this way costs on the
    // order of n squared comparisons.
    return found >= 0 ? found : Append(v);
}

void TAffineVectorList::ScaleAll(float f) {
    if (Count() == 0 || f == 1) return;
    for (TXyz& v : *this) v = v * f;
}

void TAffineVectorList::EulerLerpFrom(const TAffineVectorList& a, const TAffineVectorList& b, float t) {
    Assert(a.Count() == b.Count());
    // Equal lists or t = 0 copy a exactly and t = 1 copies b, skipping EulerBlend's round trip: an
    // angle of 3.5 radians would come back from atan2 as about -2.78.
    if (&a == &b || t == 0) {
        CopyFrom(a);
        return;
    }
    if (t == 1) {
        CopyFrom(b);
        return;
    }
    Reserve(std::max(Capacity(), a.Count()));
    count_ = a.Count();
    for (int i = 0; i < count_; ++i) (*this)[i] = EulerBlend(a.ItemAt(i), b.ItemAt(i), t);
}

void TAffineVectorList::EulerAddScaled(const TAffineVectorList& other, float f) {
    Assert(other.Count() == Count());
    // Adds the angles component by component; this does not compose the rotations.
    for (int i = 0; i < Count(); ++i) (*this)[i] = (*this)[i] + other.ItemAt(i) * f;
}

// ---- TQuaternionList ----------------------------------------------------------------------

void TQuaternionList::LerpFrom(const TBaseVectorList& a, const TBaseVectorList& b, float t) {
    const auto* la = dynamic_cast<const TQuaternionList*>(&a);
    const auto* lb = dynamic_cast<const TQuaternionList*>(&b);
    if (la == nullptr || lb == nullptr) return;
    Assert(la->Count() == lb->Count());
    Reserve(la->Count());
    count_ = la->Count();
    for (int i = 0; i < count_; ++i) (*this)[i] = SphericalBlend(la->ItemAt(i), lb->ItemAt(i), t);
}

void TQuaternionList::AddScaled(const TBaseVectorList& other, float f) {
    Assert(other.Count() >= Count());
    const auto* quaternions = dynamic_cast<const TQuaternionList*>(&other);
    // A list of another type gets the plain per-component addition of x, y and z, with w
    // untouched.
    if (quaternions == nullptr) {
        TVectorListOf<TQuatXyzw>::AddScaled(other, f);
        return;
    }
    // Slerp from the identity toward the other item by f takes that fraction of its rotation,
    // composed with the current item: f = 0.5 with a 90-degree quaternion adds a 45-degree turn.
    for (int i = 0; i < Count(); ++i)
        (*this)[i] = QuatProduct((*this)[i], SphericalBlend(IdentityQuaternion, quaternions->ItemAt(i), f));
}

// The && chain stops at the first registration that returns false, leaving the later classes
// unregistered.
static const bool registered = RegisterPersistentClass<TAffineVectorList>() && RegisterPersistentClass<TVectorList>() &&
                               RegisterPersistentClass<TQuaternionList>() && RegisterPersistentClass<TTexPointList>() &&
                               RegisterPersistentClass<TIntegerList>() && RegisterPersistentClass<TSingleList>();

}  // namespace kzmv
