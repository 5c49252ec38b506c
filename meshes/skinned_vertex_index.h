#pragma once
// Hash indexes that give the answers of the linear searches a model reader makes per triangle
// corner, without scanning every earlier vertex: the first equal vertex, or a new one.
// Each keeps a flat open-addressing table keyed on the raw bits of the values. A list changed
// by anyone else while an index is in use (any non-const access counts, see
// TBaseList::Revision) is indexed again from scratch on the next call, so the answers stay
// those of the linear search.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "meshes/skeleton_mesh_object.h"

namespace kzmv {

namespace detail {

// Slots of an open-addressing table: a key's hash and the first item with that key, or -1.
// Linear probing in a power-of-two table kept at most half full.
class TFlatIndexTable {
public:
    struct Slot {
        std::uint32_t Hash = 0;
        std::int32_t First = -1;
    };

    // Empties every slot.
    void Clear();
    // Room for `items` keys without growing: a power-of-two table at most half full.
    void Reserve(std::size_t items);
    // The slot holding an item for which `sameKey(item)` holds, or the empty slot where such an
    // item would go. Grows the table first when adding would fill it more than half.
    template <class SameKey>
    Slot& Find(std::uint32_t hash, SameKey sameKey);
    void Added() { ++used_; }

private:
    void Grow();
    // Moves every key into a fresh table of `size` slots (a power of two).
    void Rehash(std::size_t size);

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

template <class SameKey>
TFlatIndexTable::Slot& TFlatIndexTable::Find(std::uint32_t hash, SameKey sameKey) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.First < 0 || (slot.Hash == hash && sameKey(slot.First))) return slot;
    }
}

}  // namespace detail

// FindOrAddSkinnedVertex of a skinned mesh object, both forms, through an index of the
// positions and normals. Candidates with the same position and normal are tried from the
// lowest index up with the mesh's own comparison, so the result is the linear search's.
class TSkinnedVertexIndex {
public:
    explicit TSkinnedVertexIndex(TSkeletonMeshObject& mesh) : mesh_(mesh) {}

    // Room for `vertices` distinct positions and normals without growing the table.
    void Reserve(int vertices);
    int FindOrAdd(int nodeId, const TXyz& position, const TXyz& normal);
    int FindOrAdd(const TVertexBoneWeightDynArray& influences, const TXyz& position, const TXyz& normal);

private:
    // Everything indexed again when the lists were touched since the index last saw them.
    void CatchUp();
    // Indexes the vertices appended since (by the index itself).
    void IndexNewVertices();
    void Index(int vertex);
    // Puts `vertex` (the next one to index) into `slot`, the table's slot for its hash: as the
    // slot's first vertex, or at the end of its chain.
    void Link(detail::TFlatIndexTable::Slot& slot, std::uint32_t hash, int vertex);
    template <class Matches, class Add>
    int FindOrAddWith(const TXyz& position, const TXyz& normal, Matches matches, Add add);

    TSkeletonMeshObject& mesh_;
    detail::TFlatIndexTable table_;
    std::vector<int> next_;  // the next vertex with the same position and normal, or -1
    std::vector<int> last_;  // per vertex heading a chain: the chain's last vertex
    int indexed_ = 0;
    std::uint64_t positionsRevision_ = 0;
    std::uint64_t normalsRevision_ = 0;
    bool started_ = false;
};

// TAffineVectorList::FindOrAppend through an index: the first bit-for-bit equal item, or a
// new one appended.
class TVectorListIndex {
public:
    explicit TVectorListIndex(TAffineVectorList& list) : list_(list) {}

    // Room for `items` distinct items without growing the table.
    void Reserve(int items) { table_.Reserve(std::size_t(std::max(items, 0))); }
    int FindOrAppend(const TXyz& v);

private:
    void CatchUp();
    void IndexNewItems();

    TAffineVectorList& list_;
    detail::TFlatIndexTable table_;
    int indexed_ = 0;
    std::uint64_t revision_ = 0;
    bool started_ = false;
};

}  // namespace kzmv
