/*
 * Builds the exportable rig of a skinned mesh. BonesInTreeOrder flattens the skeleton depth first
 * so every parent comes before its children. RigOf turns that order into named bones with parent
 * indices plus the figure's rotation and scale. CaptureRigPose records each bone's rotation and
 * translation relative to its parent. RotationOfMatrix serves both: it strips per-row scale from
 * the upper 3x3 block and turns what remains into a unit quaternion.
 */
#include "mesh_export/rig.h"

#include <cmath>

#include "core/exceptions.h"
#include "meshes/skeleton_mesh_object.h"

namespace kzmv {
namespace mesh_export {

namespace {

// Each bone is pushed before recursing into its own children (a bone is passed as a bone list),
// giving pre-order: root A with children B and C, and B with child D, yields A, B, D, C.
void AddInTreeOrder(const TSkeletonBoneList& bones, std::vector<const TSkeletonBone*>& order) {
    for (int i = 0; i < bones.Count(); ++i) {
        order.push_back(bones.BoneAt(i));
        AddInTreeOrder(*bones.BoneAt(i), order);
    }
}

// True as soon as one mesh object is a TSkeletonMeshObject; an empty object list gives false.
bool HasSkinnedObject(const TBaseMesh& mesh) {
    for (int i = 0; i < mesh.MeshObjects().Count(); ++i)
        if (dynamic_cast<const TSkeletonMeshObject*>(&mesh.MeshObjects()[i]) != nullptr) return true;
    return false;
}

}  // namespace

std::vector<const TSkeletonBone*> BonesInTreeOrder(const TSkeleton& skeleton) {
    std::vector<const TSkeletonBone*> order;
    AddInTreeOrder(skeleton.RootBoneList, order);
    return order;
}

TQuatXyzw RotationOfMatrix(const TMat44& matrix, TXyz& scale) {
    // r[i][j]: row i, column j of the rotation for column vectors, the transpose of the rows'.
    double rows[3][3];
    // The row lengths are the per-axis scale; a zero-length row becomes all zeros instead of being
    // divided by zero.
    double lengths[3];
    for (int i = 0; i < 3; ++i) {
        lengths[i] = std::sqrt(double(matrix.m[i][0]) * matrix.m[i][0] + double(matrix.m[i][1]) * matrix.m[i][1] +
                               double(matrix.m[i][2]) * matrix.m[i][2]);
        for (int j = 0; j < 3; ++j) rows[i][j] = lengths[i] > 0 ? matrix.m[i][j] / lengths[i] : 0;
    }
    scale = {float(lengths[0]), float(lengths[1]), float(lengths[2])};
    const auto r = [&rows](int i, int j) { return rows[j][i]; };
    double x, y, z, w;
    // The positive-trace branch is used when w dominates; otherwise the branch of the largest
    // diagonal element keeps s away from zero. For the identity, trace 3 gives s = 0.5 / 2 = 0.25,
    // w = 1 and x = y = z = 0.
    const double trace = r(0, 0) + r(1, 1) + r(2, 2);
    if (trace > 0) {
        const double s = 0.5 / std::sqrt(trace + 1);
        w = 0.25 / s;
        x = (r(2, 1) - r(1, 2)) * s;
        y = (r(0, 2) - r(2, 0)) * s;
        z = (r(1, 0) - r(0, 1)) * s;
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        const double s = 2 * std::sqrt(1 + r(0, 0) - r(1, 1) - r(2, 2));
        w = (r(2, 1) - r(1, 2)) / s;
        x = 0.25 * s;
        y = (r(0, 1) + r(1, 0)) / s;
        z = (r(0, 2) + r(2, 0)) / s;
    } else if (r(1, 1) > r(2, 2)) {
        const double s = 2 * std::sqrt(1 + r(1, 1) - r(0, 0) - r(2, 2));
        w = (r(0, 2) - r(2, 0)) / s;
        x = (r(0, 1) + r(1, 0)) / s;
        y = 0.25 * s;
        z = (r(1, 2) + r(2, 1)) / s;
    } else {
        const double s = 2 * std::sqrt(1 + r(2, 2) - r(0, 0) - r(1, 1));
        w = (r(1, 0) - r(0, 1)) / s;
        x = (r(0, 2) + r(2, 0)) / s;
        y = (r(1, 2) + r(2, 1)) / s;
        z = 0.25 * s;
    }
    // Dividing by the length returns a unit quaternion even after rounding in the branch
    // arithmetic.
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    return {float(x / length), float(y / length), float(z / length), float(w / length)};
}

std::optional<TExportRig> RigOf(const TBaseMesh& mesh) {
    const std::vector<const TSkeletonBone*> bones = BonesInTreeOrder(mesh.Skeleton());
    // A mesh with bones but only plain mesh objects gets no rig either.
    if (bones.empty() || !HasSkinnedObject(mesh)) return std::nullopt;
    TExportRig rig;
    const TMat44 figure = mesh.AbsoluteMatrix();
    rig.FigureRotation = RotationOfMatrix(figure, rig.FigureScale);
    for (const TSkeletonBone* bone : bones) {
        TExportBone exported;
        exported.Name = bone->Name;
        // Linear search in the tree-ordered list; since parents come first, a found index is
        // always below the bone's own. A bone whose Parent is not a TSkeletonBone keeps the Parent
        // that TExportBone starts with.
        const auto* parent = dynamic_cast<const TSkeletonBone*>(bone->Parent);
        for (std::size_t p = 0; p < bones.size() && parent != nullptr; ++p)
            if (bones[p] == parent) exported.Parent = int(p);
        rig.Bones.push_back(std::move(exported));
    }
    // The pose walks the same tree order, so BoneRotations[i] belongs to Bones[i].
    rig.Pose = CaptureRigPose(mesh);
    return rig;
}

}  // namespace mesh_export

TRigPose CaptureRigPose(const TBaseMesh& mesh) {
    TRigPose pose;
    for (const TSkeletonBone* bone : mesh_export::BonesInTreeOrder(mesh.Skeleton())) {
        // The bone's matrix in its parent's space: its pose after its parent's undone.
        const auto* parent = dynamic_cast<const TSkeletonBone*>(bone->Parent);
        // With row vectors a bone's pose is its local matrix times its parent's pose, so
        // multiplying by the parent's inverse leaves the local matrix; a bone whose Parent is not
        // a bone keeps its pose as is.
        const TMat44 local =
            parent != nullptr ? MultiplyMatrices(bone->PoseMatrix, InverseOf(parent->PoseMatrix)) : bone->PoseMatrix;
        // The pose keeps no scale; RotationOfMatrix still needs somewhere to write it.
        TXyz scale;
        pose.BoneRotations.push_back(mesh_export::RotationOfMatrix(local, scale));
        pose.BoneTranslations.push_back({local.m[3][0], local.m[3][1], local.m[3][2]});
    }
    // Only the figure's translation goes into the pose; RigOf stores its rotation and scale.
    const TMat44 figure = mesh.AbsoluteMatrix();
    pose.FigureTranslation = {figure.m[3][0], figure.m[3][1], figure.m[3][2]};
    return pose;
}

}  // namespace kzmv
