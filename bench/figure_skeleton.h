#pragma once
// The figure's skeleton for the benchmarks: its 27 bones and its one frame, built as the model
// reader builds them.
#include "skeleton/skeleton.h"

namespace kzmv::bench {

struct BoneRow {
    int nodeId;
    const char* name;
    int parent;
    TXyz position;
    TXyz rotation;
};

// The figure's bones and its one frame.
inline const BoneRow FigureBones[] = {
    {0, "human02", -1, {0, 0, 0}, {1.570796f, 0, 0}},
    {1, "root", -1, {0, 0, 0}, {0, 0, 0}},
    {2, "down_body", 1, {0, 0, 0}, {1.570796f, 1.570796f, 0}},
    {3, "lf_bk_root", 2, {70, -0.000007f, 0.000004f}, {0, 0, 1.570796f}},
    {4, "lf_bk_root_hp", 3, {50, 0.000002f, 0}, {0, -0.0f, -1.570797f}},
    {5, "lf_bk_up_leg", 4, {4.999998f, -0.000008f, -0.000002f}, {0, -0.0f, 0}},
    {6, "lf_bk_down_leg", 5, {54.999996f, -0.000020f, -0.000004f}, {0, 0, 0}},
    {7, "lf_bk_leg_tt", 6, {85, 0.000012f, 0.000008f}, {-1.570795f, 0, 1.570796f}},
    {8, "rt_bk_root", 2, {70, -0.000007f, 0.000004f}, {0, -0.000001f, -1.570796f}},
    {9, "rt_bk_root_hp", 8, {50, 0.000003f, 0}, {0.000001f, 0, 1.570796f}},
    {10, "rt_bk_up_leg", 9, {5.000004f, -0.000002f, -0.000010f}, {0, -0.0f, 0}},
    {11, "rt_bk_down_leg", 10, {55.000004f, -0.000005f, 0.000021f}, {0, 0, -0.0f}},
    {12, "rt_bk_leg_tt", 11, {84.999985f, 0.000009f, 0.000008f}, {-1.570797f, 0, 1.570796f}},
    {13, "up_body_root", 1, {0, 0, 0}, {-0.000003f, 0, 0}},
    {14, "up_body", 13, {0, 0, 0}, {1.570796f, -1.570796f, 0}},
    {15, "lf_fr_root", 14, {80, -0.000198f, -0.000216f}, {0, 0, -1.570796f}},
    {16, "lf_fr_up_leg", 15, {79.999596f, -0.000130f, 0.000443f}, {0, 0, 0.000002f}},
    {17, "lf_fr_down_leg", 16, {59.999992f, -0.0f, 0}, {0, 0, 0}},
    {18, "lf_fr_leg_tt", 17, {50, -0.0f, -0.0f}, {-1.570797f, 0, -0.0f}},
    {19, "rt_fr_root", 14, {80, -0.000198f, -0.000216f}, {0, 0.000002f, 1.570796f}},
    {20, "rt_fr_up_leg", 19, {80.000420f, -0.000149f, 0.000488f}, {0, -0.0f, 0.000001f}},
    {21, "rt_fr_down_leg", 20, {59.999989f, 0.000458f, -0.000006f}, {0.000001f, 0, -0.0f}},
    {22, "rt_fr_leg_tt", 21, {50.000004f, -0.000109f, -0.000036f}, {-1.570796f, 0, 3.141592f}},
    {23, "neck_root", 14, {80, -0.000198f, -0.000216f}, {0.033450f, -0.0f, 0}},
    {24, "neck_down", 23, {19, -0.0f, -0.0f}, {-0.0f, -0.0f, 0}},
    {25, "neck_up_head", 24, {27, -0.0f, 0}, {0, 0, 0}},
    {26, "neck_tt", 25, {100, 0, 0}, {-1.570796f, 0, -1.570797f}},
};

// Built as the model reader builds it: bones parent first, then one stored frame padded to
// CountBones entries.
inline void BuildFigureSkeleton(TSkeleton& skeleton) {
    for (const BoneRow& row : FigureBones) {
        TSkeletonBoneList& parent =
            row.parent < 0 ? skeleton.RootBoneList
                           : static_cast<TSkeletonBoneList&>(*skeleton.RootBoneList.FindBoneByNodeId(row.parent));
        parent.AddBone(row.nodeId, row.name);
    }
    TSkeletonFrame& frame = skeleton.StoredFrames.AddFrame();
    for (const BoneRow& row : FigureBones) {
        frame.PositionList.Append(row.position);
        frame.RotationList.Append(row.rotation);
    }
    while (frame.PositionList.Count() < skeleton.RootBoneList.CountBones()) {
        frame.PositionList.Append(NullVector);
        frame.RotationList.Append(NullVector);
    }
}

// One joint command's edit of the active frame: bone's x rotation := angle, local matrices
// dropped. What follows it (pose update or deformation) is the benchmark's own.
inline void TurnBoneAboutX(TSkeleton& skeleton, int bone, float angle) {
    TSkeletonFrame& frame = skeleton.ActiveFrame();
    TXyz rotation = frame.RotationList.ItemAt(bone);
    rotation.x = angle;
    frame.RotationList.StoreAt(bone, rotation);
    frame.InvalidateLocalMatrices();
}

}  // namespace kzmv::bench
