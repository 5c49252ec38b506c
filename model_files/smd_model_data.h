#pragma once
// What an SMD text holds, read ahead of building anything from it: the reader parses the whole
// text into this (smd_parser.cpp), then builds the bones, frames, animation, mesh and materials
// (texture files read then) into the owner (smd_builder.cpp).
//
// A read that fails keeps what came before the fault, to the last field: a parse that fails
// leaves here everything it read up to the faulty field (a node added before its number failed,
// a frame entry whose position was read but not its rotation, a corner whose vertex was read but
// not its texture point), the builder then builds exactly that, in the text's order, and the
// fault is raised last. So the owner holds what an interleaved read would have left, and a
// texture file that cannot be opened still stops the building at its face group.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/vector_geometry.h"
#include "meshes/skeleton_mesh_object.h"

namespace kzmv {

struct TSmdNode {
    std::optional<std::int32_t> ParentId;  // none: a top-level bone ("-1")
    // None when the bone was added but its number could not be read: it keeps its defaults.
    std::optional<std::int32_t> NodeId;
    std::string Name;
};

struct TSmdFrame {
    std::string Name;  // the source name, a blank and the "time" line
    // Entries in bone order, zero entries padded in; at a fault the positions may be one ahead.
    std::vector<TXyz> Positions, Rotations;
};

struct TSmdCornerData {
    bool Linked = false;
    int Bone = 0;                                // the one-bone form
    std::uint32_t FirstLink = 0, LinkCount = 0;  // the linked form: into TSmdModelData::Links
    TXyz Position, Normal;
    float S = 0, T = 0;
    bool TexturePointRead = true;  // false: the fault came after the vertex, before the corner
};

struct TSmdGroup {
    std::string Material;
    std::uint32_t FirstCorner = 0, CornerCount = 0;  // into TSmdModelData::Corners
};

struct TSmdModelData {
    bool HeaderRead = false;  // "version 1" and "nodes": the mesh object is chosen
    bool IsModel = false;     // a line "triangles" anywhere: a new skinned mesh object
    bool ReadsNodes = false;  // no bones yet: the node list makes them (otherwise it is skipped)
    std::vector<TSmdNode> Nodes;
    std::vector<TSmdFrame> Frames;
    bool FramesEnded = false;  // the skeleton section's "end": the animation is added
    std::vector<TSmdGroup> Groups;
    std::vector<TSmdCornerData> Corners;
    std::vector<TBoneInfluence> Links;
    bool TrianglesEnded = false;  // the triangle list read to its "end": poses and bind space follow
};

// What the parser needs to know of the owner: whether it has bones (then the node list is
// skipped), how many (CountBones: the bones and the list itself) and how many stored frames.
struct TSmdOwnerFacts {
    bool HasBones = false;
    int BoneCount = 0;
    int StoredFrameCount = 0;
};

// Parses the text into `data` (empty before). Throws the read's errors at the first fault, with
// what was read before it in `data`.
void ParseSmdText(std::string_view text, const std::string& sourceName, const TSmdOwnerFacts& owner,
                  TSmdModelData& data);

class TBaseMesh;

// Builds what `data` holds into `owner`, in the text's order. The errors of the building
// (the mesh object to add to, a texture file that cannot be opened) end it where they arise.
void BuildSmdModel(const TSmdModelData& data, const std::string& sourceName, TBaseMesh& owner);

}  // namespace kzmv
