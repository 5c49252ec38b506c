/*
 * Implements the hash indexes by hand: a flat slot table, a skinned-vertex index that chains
 * vertices sharing a position and normal, and a vector-list index that keeps only the lowest equal
 * item. A lookup first calls CatchUp, which rebuilds everything from scratch when a list's
 * revision differs from the one last recorded. It then finds the slot for the hash and lets the
 * owner's comparison decide. After its own append it records the new revisions, so its own changes
 * do not force a rebuild.
 */
#include "meshes/skinned_vertex_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace kzmv {

namespace {

// The raw bits of some floats mixed into 32 bits: equal bits give equal hashes, so 0 and -0
// are told apart and a NaN finds the same NaN. The words are multiplied side by side.
std::uint32_t Mix(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    // Each word is scaled by its own constant and the results are xor-ed together. The high half
    // is folded down and returned, since multiplication carries low input bits upward.
    std::uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ ((b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full) ^
                      ((c + 0x165667B19E3779F9ull) * 0xFF51AFD7ED558CCDull);
    h ^= h >> 29;
    h *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<std::uint32_t>(h >> 32);
}

std::uint32_t HashOf(const TXyz& v) {
    std::uint64_t xy;
    std::uint32_t z;
    // One 8-byte copy takes x and y together, so these two floats count as a single hash word.
    std::memcpy(&xy, &v.x, sizeof xy);
    std::memcpy(&z, &v.z, sizeof z);
    return Mix(xy, z, 0);
}

std::uint32_t HashOf(const TXyz& position, const TXyz& normal) {
    std::uint64_t words[3];
    std::memcpy(&words[0], &position.x, sizeof words[0]);
    // The six floats are packed as three 64-bit words: (px, py), (pz, nx) and (ny, nz).
    const std::uint32_t middle[2] = {std::bit_cast<std::uint32_t>(position.z), std::bit_cast<std::uint32_t>(normal.x)};
    std::memcpy(&words[1], middle, sizeof words[1]);
    std::memcpy(&words[2], &normal.y, sizeof words[2]);
    return Mix(words[0], words[1], words[2]);
}

}  // namespace

// ---- the table ------------------------------------------------------------------------------

void detail::TFlatIndexTable::Clear() {
    // The room stays: an index starting over usually needs it again.
    std::fill(slots_.begin(), slots_.end(), Slot{});
    used_ = 0;
}

void detail::TFlatIndexTable::Reserve(std::size_t items) {
    // Reserving 40 items asks for 80 slots, which bit_ceil rounds to 128. Nothing happens if the
    // table already has that many.
    if (2 * items <= slots_.size()) return;
    Rehash(std::bit_ceil(2 * items));
}

// An empty table starts at 64 slots; otherwise the size doubles.
void detail::TFlatIndexTable::Grow() { Rehash(std::max<std::size_t>(64, 2 * slots_.size())); }

void detail::TFlatIndexTable::Rehash(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        // Keys in the old table are already distinct, so each one only needs an empty slot, found
        // from its stored hash with no key comparison.
        if (slot.First < 0) continue;
        std::size_t at = slot.Hash & mask;
        while (slots_[at].First >= 0) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

// ---- skinned vertices -------------------------------------------------------------------

void TSkinnedVertexIndex::Reserve(int vertices) {
    // A negative count is treated as zero.
    const auto count = std::size_t(std::max(vertices, 0));
    table_.Reserve(count);
    next_.reserve(count);
    last_.reserve(count);
}

void TSkinnedVertexIndex::Index(int vertex) {
    // std::as_const keeps these reads from counting as a change to the lists' revisions.
    const TXyz& position = std::as_const(mesh_).VertexPositions[vertex];
    const TXyz& normal = std::as_const(mesh_).VertexNormals[vertex];
    const std::uint32_t hash = HashOf(position, normal);
    detail::TFlatIndexTable::Slot& slot = table_.Find(hash, [&](int first) {
        const TSkeletonMeshObject& mesh = mesh_;
        return BitEqual(mesh.VertexPositions[first], position) && BitEqual(mesh.VertexNormals[first], normal);
    });
    Link(slot, hash, vertex);
}

void TSkinnedVertexIndex::Link(detail::TFlatIndexTable::Slot& slot, std::uint32_t hash, int vertex) {
    // next_ and last_ gain one entry per call, so `vertex` must be the next index in order.
    next_.push_back(-1);
    last_.push_back(vertex);
    if (slot.First < 0) {
        slot = {hash, vertex};
        table_.Added();
    } else {
        // Appending at the chain's tail keeps every chain in ascending order. For equal vertices 2
        // and 5: First = 2, next_[2] = 5, last_[2] = 5.
        next_[std::size_t(last_[std::size_t(slot.First)])] = vertex;
        last_[std::size_t(slot.First)] = vertex;
    }
}

void TSkinnedVertexIndex::CatchUp() {
    const TSkeletonMeshObject& mesh = mesh_;
    if (started_ && mesh.VertexPositions.Revision() == positionsRevision_ &&
        mesh.VertexNormals.Revision() == normalsRevision_)
        return;
    // Touched lists may have had any vertex altered, so the whole index is rebuilt rather than
    // patched.
    table_.Clear();
    next_.clear();
    last_.clear();
    indexed_ = 0;
    started_ = true;
    IndexNewVertices();
}

void TSkinnedVertexIndex::IndexNewVertices() {
    const TSkeletonMeshObject& mesh = mesh_;
    for (const int count = mesh.SearchableVertexCount(); indexed_ < count; ++indexed_) Index(indexed_);
    positionsRevision_ = mesh.VertexPositions.Revision();
    normalsRevision_ = mesh.VertexNormals.Revision();
}

template <class Matches, class Add>
int TSkinnedVertexIndex::FindOrAddWith(const TXyz& position, const TXyz& normal, Matches matches, Add add) {
    CatchUp();
    const TSkeletonMeshObject& mesh = mesh_;
    // The search runs before add(). add() changes only the mesh, so `slot` still refers to this
    // table's slot afterwards.
    const std::uint32_t hash = HashOf(position, normal);
    detail::TFlatIndexTable::Slot& slot = table_.Find(hash, [&](int first) {
        return BitEqual(mesh.VertexPositions[first], position) && BitEqual(mesh.VertexNormals[first], normal);
    });
    // The mesh's own test, bone weights included, decides among the candidates. The first accepted
    // vertex is the lowest such index, which is the linear search's answer.
    for (int i = slot.First; i >= 0; i = next_[std::size_t(i)])
        if (matches(i)) return i;
    const int added = add();
    // The mesh only appended. Usually just this vertex became searchable: it goes into the slot
    // found for it (the table made room for one more before the search). Otherwise everything
    // new is indexed the long way.
    if (added == indexed_ && mesh.SearchableVertexCount() == indexed_ + 1) {
        Link(slot, hash, added);
        ++indexed_;
        // add() itself bumped the revisions; recording them keeps the next CatchUp from
        // rebuilding.
        positionsRevision_ = mesh.VertexPositions.Revision();
        normalsRevision_ = mesh.VertexNormals.Revision();
    } else {
        // The mesh made more than one vertex searchable, or not this one: every vertex from
        // indexed_ on is indexed.
        IndexNewVertices();
    }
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

void TVectorListIndex::CatchUp() {
    if (started_ && list_.Revision() == revision_) return;
    table_.Clear();
    indexed_ = 0;
    started_ = true;
    IndexNewItems();
}

void TVectorListIndex::IndexNewItems() {
    const TAffineVectorList& list = list_;
    for (; indexed_ < list.Count(); ++indexed_) {
        const TXyz& item = list[indexed_];
        const std::uint32_t hash = HashOf(item);
        // The lowest index of equal items stays in the table.
        detail::TFlatIndexTable::Slot& slot = table_.Find(hash, [&](int first) { return BitEqual(list[first], item); });
        // A later duplicate finds the occupied slot and is left out, so First stays the lowest
        // index.
        if (slot.First < 0) {
            slot = {hash, indexed_};
            table_.Added();
        }
    }
    revision_ = list.Revision();
}

int TVectorListIndex::FindOrAppend(const TXyz& v) {
    CatchUp();
    const TAffineVectorList& list = list_;
    const std::uint32_t hash = HashOf(v);
    detail::TFlatIndexTable::Slot& slot = table_.Find(hash, [&](int first) { return BitEqual(list[first], v); });
    if (slot.First >= 0) return slot.First;
    const int added = list_.Append(v);
    // Only appended: the new item goes into the empty slot found for it (the table made room
    // for one more before the search).
    slot = {hash, added};
    table_.Added();
    ++indexed_;
    // Append changed the revision, so it is recorded here for the same reason as in the skinned
    // index.
    revision_ = list.Revision();
    return added;
}

}  // namespace kzmv
