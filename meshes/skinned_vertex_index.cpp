#include "meshes/skinned_vertex_index.h"

#include <cstring>

namespace kzmv {

// ---- skinned vertices -------------------------------------------------------------------

TSkinnedVertexIndex::Key TSkinnedVertexIndex::KeyOf(const TXyz& position, const TXyz& normal) {
    Key key;
    std::memcpy(key.data(), &position, sizeof(TXyz));
    std::memcpy(key.data() + 3, &normal, sizeof(TXyz));
    return key;
}

void TSkinnedVertexIndex::CatchUp() {
    const int count = mesh_.SearchableVertexCount();
    if (count < static_cast<int>(next_.size())) {
        chains_.clear();
        next_.clear();
    }
    for (int i = static_cast<int>(next_.size()); i < count; ++i) {
        next_.push_back(-1);
        auto [chain, added] = chains_.try_emplace(KeyOf(mesh_.VertexPositions[i], mesh_.VertexNormals[i]), Chain{i, i});
        if (!added) {
            next_[chain->second.last] = i;
            chain->second.last = i;
        }
    }
}

template <class Matches, class Add>
int TSkinnedVertexIndex::FindOrAddWith(const TXyz& position, const TXyz& normal, Matches matches, Add add) {
    CatchUp();
    const auto chain = chains_.find(KeyOf(position, normal));
    if (chain != chains_.end())
        for (int i = chain->second.first; i >= 0; i = next_[i])
            if (matches(i)) return i;
    const int added = add();
    CatchUp();
    return added;
}

int TSkinnedVertexIndex::FindOrAdd(int nodeId, const TXyz& position, const TXyz& normal) {
    return FindOrAddWith(
        position, normal, [&](int i) { return mesh_.SkinnedVertexMatches(i, nodeId, position, normal); },
        [&] { return mesh_.AddSkinnedVertex(nodeId, position, normal); });
}

int TSkinnedVertexIndex::FindOrAdd(const TVertexBoneWeightDynArray& influences, const TXyz& position,
                                   const TXyz& normal) {
    return FindOrAddWith(
        position, normal, [&](int i) { return mesh_.SkinnedVertexMatches(i, influences, position, normal); },
        [&] { return mesh_.AddSkinnedVertex(influences, position, normal); });
}

// ---- vector list items ------------------------------------------------------------------

TVectorListIndex::Key TVectorListIndex::KeyOf(const TXyz& v) {
    Key key;
    std::memcpy(key.data(), &v, sizeof(TXyz));
    return key;
}

void TVectorListIndex::CatchUp() {
    if (list_.Count() < indexed_) {
        first_.clear();
        indexed_ = 0;
    }
    // try_emplace keeps the lowest index of equal items.
    for (; indexed_ < list_.Count(); ++indexed_) first_.try_emplace(KeyOf(list_[indexed_]), indexed_);
}

int TVectorListIndex::FindOrAppend(const TXyz& v) {
    CatchUp();
    const auto found = first_.find(KeyOf(v));
    if (found != first_.end() && BitEqual(list_[found->second], v)) return found->second;
    if (found != first_.end()) {
        // The indexed item was changed in place: index the list anew and look again.
        first_.clear();
        indexed_ = 0;
        return FindOrAppend(v);
    }
    const int added = list_.Append(v);
    CatchUp();
    return added;
}

}  // namespace kzmv
