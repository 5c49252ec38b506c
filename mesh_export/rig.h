#pragma once
// The rig of a skinned base mesh for the exporters: its bones in tree order, their poses, and
// the rotations and scales of the matrices they stand in.
#include <vector>

#include "mesh_export/mesh_export.h"
#include "meshes/base_mesh.h"

namespace kzmv::mesh_export {

// The bones of the skeleton, parents first (depth first, in list order).
std::vector<const TSkeletonBone*> BonesInTreeOrder(const TSkeleton& skeleton);

// The rotation of a matrix of row vectors whose rows 0 to 2 are orthogonal (a rotation, scaled
// per row), as a unit quaternion; `scale` gets the rows' lengths.
TQuatXyzw RotationOfMatrix(const TMat44& matrix, TXyz& scale);

// The rig of `mesh` without its skin (bones, figure placement, pose); none when the mesh has no
// bones or no skinned mesh object.
std::optional<TExportRig> RigOf(const TBaseMesh& mesh);

}  // namespace kzmv::mesh_export
