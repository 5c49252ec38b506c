// Trunk, limbs, feet and hands. Each limb follows the bone it hangs on.
#include <array>

#include "figure_model.h"

namespace figure {

Axis axisAlong(char axis, int sign, Vec3 origin) {
    const double s = sign;
    switch (axis) {
        case 'x': return {origin, {s, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        case 'y': return {origin, {0, s, 0}, {0, 0, 1}, {1, 0, 0}};
        default: return {origin, {0, 0, s}, {1, 0, 0}, {0, 1, 0}};
    }
}

namespace {

void addLoft(RunBuilder& run, int bone, const Axis& axis, std::span<const Section> sections, int segments, double n,
             Vec3 inside, const UvRect& uv, unsigned creases) {
    Grid grid = loft(axis, sections, segments, n);
    grid.spreadUv(uv);
    run.addGrid(bone, grid, inside, {.creases = creases});
}

// Texture regions of the body texture.
constexpr UvRect ShellUv{0.0, 0.5, 1.0, 1.0};   // white panels
constexpr UvRect JointUv{0.0, 0.25, 1.0, 0.5};  // grey joints and waist
constexpr UvRect BootUv{0.0, 0.0, 1.0, 0.25};   // orange boots

// The right side's parts take the next repeat of the texture along u (the
// textures do not change along u), so left and right keep texture points of
// their own.
UvRect sided(UvRect r, int side) {
    if (side < 0) r.u0 += 1, r.u1 += 1;
    return r;
}

}  // namespace

void buildBody(RunBuilder& run) {
    const Vec3 centre{0, 0, 0};
    // Chest, a rounded box on the upper body.
    const std::array<Section, 5> chest{{{-12, 0, 0}, {-6, 56, 40}, {60, 72, 48}, {100, 68, 46}, {112, 0, 0}}};
    addLoft(run, bone::UpperBody, axisAlong('z', 1, centre), chest, 12, 3.0, {0, 0, 50}, ShellUv, 0b1010u);
    // Waist: an open tube whose ends sit inside chest and hips.
    const std::array<Section, 2> waist{{{-45, 44, 32}, {-2, 44, 32}}};
    Grid waistGrid = loft(axisAlong('z', 1, centre), waist, 12, 2.0);
    waistGrid.spreadUv(JointUv);
    run.addGrid(bone::LowerBody, waistGrid, {0, 0, -25}, {.facetQuads = true});
    // Hips.
    const std::array<Section, 4> hips{{{-112, 0, 0}, {-102, 60, 42}, {-42, 64, 44}, {-30, 0, 0}}};
    addLoft(run, bone::LowerBody, axisAlong('z', 1, centre), hips, 12, 3.0, {0, 0, -70}, ShellUv, 0b110u);

    for (int side : {1, -1}) {
        const bool left = side > 0;
        const Axis arm = axisAlong('x', side, {0, 0, 80});
        const std::array<Section, 4> upperArm{{{70, 0, 0}, {78, 22, 22}, {136, 20, 20}, {146, 0, 0}}};
        addLoft(run, left ? bone::LeftUpperArm : bone::RightUpperArm, arm, upperArm, 8, 2.0, {110.0 * side, 0, 80},
                sided(JointUv, side), 0b110u);
        const std::array<Section, 4> forearm{{{134, 0, 0}, {140, 22, 22}, {182, 28, 28}, {190, 0, 0}}};
        addLoft(run, left ? bone::LeftForearm : bone::RightForearm, arm, forearm, 8, 2.0, {165.0 * side, 0, 80},
                sided(ShellUv, side), 0b110u);

        const Axis leg = axisAlong('z', -1, {50.0 * side, 0, 0});
        const std::array<Section, 4> thigh{{{62, 0, 0}, {70, 28, 28}, {132, 26, 26}, {140, 0, 0}}};
        addLoft(run, left ? bone::LeftThigh : bone::RightThigh, leg, thigh, 8, 2.0, {50.0 * side, 0, -100},
                sided(JointUv, side), 0b110u);
        const std::array<Section, 5> shin{{{126, 0, 0}, {132, 26, 26}, {178, 29, 29}, {208, 34, 34}, {216, 0, 0}}};
        const int shinBone = left ? bone::LeftShin : bone::RightShin;
        addLoft(run, shinBone, leg, shin, 8, 2.0, {50.0 * side, 0, -170}, BootUv, 0b1110u);

        // Foot: a rounded slab from heel (+y) to toe (-y), sole at z = -233.
        const Axis foot = axisAlong('y', -1, {50.0 * side, 0, -221});
        const std::array<Section, 5> sole{{{-38, 0, 0}, {-30, 11, 28}, {20, 12, 33}, {66, 11, 30}, {80, 0, 0}}};
        addLoft(run, shinBone, foot, sole, 8, 3.0, {50.0 * side, -20, -221}, BootUv, 0b1110u);
    }
}

void buildHand(RunBuilder& run, int side) {
    const int forearm = side > 0 ? bone::LeftForearm : bone::RightForearm;
    const UvRect glove = sided({0.0, 0.0, 1.0, 1.0}, side);
    // Mitten, open at the wrist inside the forearm's end, flat along z.
    const std::array<Section, 5> mitten{{{184, 18, 14}, {198, 32, 21}, {226, 33, 21}, {244, 22, 15}, {252, 0, 0}}};
    addLoft(run, forearm, axisAlong('x', side, {0, 0, 80}), mitten, 12, 2.4, {218.0 * side, 0, 80}, glove, 0b1110u);
    // Thumb, pointing forward and outward from inside the mitten.
    const Vec3 base{206.0 * side, -14, 84};
    const Vec3 dir = normalized({0.35 * side, -1, 0.15});
    const Vec3 e2{0, 0, 1};
    const Axis thumb{base, dir, normalized(cross(e2, dir)), e2};
    const std::array<Section, 4> thumbSections{{{0, 10, 9}, {24, 12, 10}, {36, 9, 8}, {43, 0, 0}}};
    addLoft(run, forearm, thumb, thumbSections, 5, 2.0, base, UvRect{}, 0b110u);
}

}  // namespace figure
