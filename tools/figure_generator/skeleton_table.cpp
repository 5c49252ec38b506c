/*
 * Holds the fixed bone table and derives two things from it: the reference-frame text and the
 * bind-pose matrices. Each row's Euler angles and position become a local matrix with the
 * translation in its bottom row, so points are row vectors multiplied on the left, as
 * transformPoint does. bindPoses walks the table in order and chains each local matrix with its
 * parent's finished pose. skeletonText writes the same rows as node and frame lines with CR LF
 * line ends.
 */
#include "skeleton_table.h"

#include <cmath>

#include "text_format.h"

namespace figure {

namespace {

// -0.0 keeps the sign that the reference frame prints ("-0.000000").
constexpr std::array<BoneRow, kBoneCount> kBones{{
    {0, "human02", -1, {0.0, 0.0, 0.0}, {1.570796, 0.0, 0.0}},
    {1, "root", -1, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
    {2, "down_body", 1, {0.0, 0.0, 0.0}, {1.570796, 1.570796, 0.0}},
    {3, "lf_bk_root", 2, {70.0, -0.000007, 0.000004}, {0.0, 0.0, 1.570796}},
    {4, "lf_bk_root_hp", 3, {50.0, 0.000002, 0.0}, {0.0, -0.0, -1.570797}},
    {5, "lf_bk_up_leg", 4, {4.999998, -0.000008, -0.000002}, {0.0, -0.0, 0.0}},
    {6, "lf_bk_down_leg", 5, {54.999996, -0.000020, -0.000004}, {0.0, 0.0, 0.0}},
    {7, "lf_bk_leg_tt", 6, {85.0, 0.000012, 0.000008}, {-1.570795, 0.0, 1.570796}},
    {8, "rt_bk_root", 2, {70.0, -0.000007, 0.000004}, {0.0, -0.000001, -1.570796}},
    {9, "rt_bk_root_hp", 8, {50.0, 0.000003, 0.0}, {0.000001, 0.0, 1.570796}},
    {10, "rt_bk_up_leg", 9, {5.000004, -0.000002, -0.000010}, {0.0, -0.0, 0.0}},
    {11, "rt_bk_down_leg", 10, {55.000004, -0.000005, 0.000021}, {0.0, 0.0, -0.0}},
    {12, "rt_bk_leg_tt", 11, {84.999985, 0.000009, 0.000008}, {-1.570797, 0.0, 1.570796}},
    {13, "up_body_root", 1, {0.0, 0.0, 0.0}, {-0.000003, 0.0, 0.0}},
    {14, "up_body", 13, {0.0, 0.0, 0.0}, {1.570796, -1.570796, 0.0}},
    {15, "lf_fr_root", 14, {80.0, -0.000198, -0.000216}, {0.0, 0.0, -1.570796}},
    {16, "lf_fr_up_leg", 15, {79.999596, -0.000130, 0.000443}, {0.0, 0.0, 0.000002}},
    {17, "lf_fr_down_leg", 16, {59.999992, -0.0, 0.0}, {0.0, 0.0, 0.0}},
    {18, "lf_fr_leg_tt", 17, {50.0, -0.0, -0.0}, {-1.570797, 0.0, -0.0}},
    {19, "rt_fr_root", 14, {80.0, -0.000198, -0.000216}, {0.0, 0.000002, 1.570796}},
    {20, "rt_fr_up_leg", 19, {80.000420, -0.000149, 0.000488}, {0.0, -0.0, 0.000001}},
    {21, "rt_fr_down_leg", 20, {59.999989, 0.000458, -0.000006}, {0.000001, 0.0, -0.0}},
    {22, "rt_fr_leg_tt", 21, {50.000004, -0.000109, -0.000036}, {-1.570796, 0.0, 3.141592}},
    {23, "neck_root", 14, {80.0, -0.000198, -0.000216}, {0.033450, -0.0, 0.0}},
    {24, "neck_down", 23, {19.0, -0.0, -0.0}, {-0.0, -0.0, 0.0}},
    {25, "neck_up_head", 24, {27.0, -0.0, 0.0}, {0.0, 0.0, 0.0}},
    {26, "neck_tt", 25, {100.0, 0.0, 0.0}, {-1.570796, 0.0, -1.570797}},
}};

}  // namespace

const std::array<BoneRow, kBoneCount>& boneTable() { return kBones; }

// Plain 4x4 product with r = a·b. Order matters: with row vectors, a is applied first.
Mat44 multiply(const Mat44& a, const Mat44& b) {
    Mat44 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Rotation in the upper 3x3 block and position in row 3. All-zero angles give the identity block,
// so transforming the origin yields just the position.
Mat44 localMatrix(const BoneRow& row) {
    const double cx = std::cos(row.rotation[0]), sx = std::sin(row.rotation[0]);
    const double cy = std::cos(row.rotation[1]), sy = std::sin(row.rotation[1]);
    const double cz = std::cos(row.rotation[2]), sz = std::sin(row.rotation[2]);
    return Mat44{{{cy * cz, cy * sz, -sy, 0},
                  {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0},
                  {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0},
                  {row.position[0], row.position[1], row.position[2], 1}}};
}

std::array<Mat44, kBoneCount> bindPoses() {
    std::array<Mat44, kBoneCount> poses{};
    // Every row's parent appears earlier in kBones (e.g. bone 13 follows root 1), so
    // poses[row.parent] is always filled before it is read.
    for (const BoneRow& row : kBones) {
        const Mat44 local = localMatrix(row);
        // Local first, then parent: a point is placed in the bone's frame, then carried through
        // the parent's pose.
        poses[row.id] = row.parent < 0 ? local : multiply(local, poses[row.parent]);
    }
    return poses;
}

// Multiplies (x, y, z, 1) as a row vector by m, so the bottom row adds the translation.
Vec3 transformPoint(Vec3 p, const Mat44& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

std::string skeletonText() {
    std::string text = "version 1\r\nnodes\r\n";
    // For example, bone 3 becomes `  3 "lf_bk_root"   2`, and a top-level bone prints its parent
    // as " -1".
    for (const BoneRow& row : kBones) text += padded(row.id) + " \"" + row.name + "\" " + padded(row.parent) + "\r\n";
    text += "end\r\nskeleton\r\ntime 0\r\n";
    for (const BoneRow& row : kBones) {
        text += padded(row.id);
        // Six decimals each; a -0.0 entry prints "-0.000000".
        for (double v : row.position) text += ' ' + fixed(v, 6);
        for (double v : row.rotation) text += ' ' + fixed(v, 6);
        text += "\r\n";
    }
    // No line break after "end"; modelText adds the "\r\n" before its triangles section.
    return text + "end";
}

}  // namespace figure
