#pragma once
// Hash indexes that give the answers of the linear searches a model reader makes per triangle
// corner, without scanning every earlier vertex: the first equal vertex, or a new one.
// Both index a list that only grows by appending while the index is in use: items appended by
// others are indexed on the next call, but an item that is changed in place may be missed.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "meshes/skeleton_mesh_object.h"

namespace kzmv {

namespace detail {

// The bits of some floats; equal keys are bit-for-bit equal, so 0 and -0 differ and a NaN
// matches the same NaN.
template <std::size_t N>
using TFloatBits = std::array<std::uint32_t, N>;

struct TFloatBitsHash {
    template <std::size_t N>
    std::size_t operator()(const TFloatBits<N>& key) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (std::uint32_t word : key) {
            h ^= word;
            h *= 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        return static_cast<std::size_t>(h);
    }
};

}  // namespace detail

// FindOrAddSkinnedVertex of a skinned mesh object, both forms, through an index of the
// positions and normals. Candidates with the same position and normal are tried from the
// lowest index up with the mesh's own comparison, so the result is the linear search's.
class TSkinnedVertexIndex {
public:
    explicit TSkinnedVertexIndex(TSkeletonMeshObject& mesh) : mesh_(mesh) {}

    int FindOrAdd(int nodeId, const TXyz& position, const TXyz& normal);
    int FindOrAdd(const TVertexBoneWeightDynArray& influences, const TXyz& position, const TXyz& normal);

private:
    using Key = detail::TFloatBits<6>;
    struct Chain {
        int first;
        int last;
    };

    static Key KeyOf(const TXyz& position, const TXyz& normal);
    // Indexes the vertices appended since the last call; starts over when the mesh shrank.
    void CatchUp();
    template <class Matches, class Add>
    int FindOrAddWith(const TXyz& position, const TXyz& normal, Matches matches, Add add);

    TSkeletonMeshObject& mesh_;
    std::unordered_map<Key, Chain, detail::TFloatBitsHash> chains_;
    std::vector<int> next_;  // the next vertex with the same key, or -1
};

// TAffineVectorList::FindOrAppend through an index: the first bit-for-bit equal item, or a
// new one appended.
class TVectorListIndex {
public:
    explicit TVectorListIndex(TAffineVectorList& list) : list_(list) {}

    int FindOrAppend(const TXyz& v);

private:
    using Key = detail::TFloatBits<3>;

    static Key KeyOf(const TXyz& v);
    void CatchUp();

    TAffineVectorList& list_;
    std::unordered_map<Key, int, detail::TFloatBitsHash> first_;
    int indexed_ = 0;
};

}  // namespace kzmv
