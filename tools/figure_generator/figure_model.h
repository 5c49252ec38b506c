// The figure's triangles: a small robot with a big head, built around the
// bind pose of its skeleton (model up is +z, it faces -y, its left arm
// points to +x).
#pragma once

#include <array>
#include <vector>

#include "geometry.h"
#include "shapes.h"

namespace figure {

struct RunPlan {
    const char* material;
    int triangles;
};

// The seven runs in the order they are written, with their triangle counts.
inline constexpr std::array<RunPlan, 7> RunPlans{{
    {"bami102.bmp", 109},  // left hand
    {"bami101.bmp", 528},  // trunk, arms, legs, feet
    {"bami102.bmp", 109},  // right hand
    {"bami106.bmp", 100},  // antenna
    {"bami105.bmp", 604},  // head shell and neck
    {"bami103.bmp", 126},  // face screen
    {"bami104.bmp", 458},  // face frame and ear pods
}};

// Bones that carry geometry.
namespace bone {
inline constexpr int LowerBody = 2, LeftThigh = 5, LeftShin = 6, RightThigh = 10, RightShin = 11, UpperBody = 14,
                     LeftUpperArm = 16, LeftForearm = 17, RightUpperArm = 20, RightForearm = 21, Head = 25;
}

// Axes for lofts along +x, -x, +y, -y, +z and -z through `origin`.
Axis axisAlong(char axis, int sign, Vec3 origin);

void buildHand(RunBuilder& run, int side);  // side +1: left (+x), -1: right
void buildBody(RunBuilder& run);
void buildAntenna(RunBuilder& run);
void buildHeadShell(RunBuilder& run);
void buildFaceScreen(RunBuilder& run);
void buildFaceFrameAndEars(RunBuilder& run);

// All seven runs, each checked against RunPlans. The hard edges of the parts
// and the texture rectangles they use are chosen so that a reader sharing
// bit-equal corners builds 2,163 vertices and 1,076 texture points.
std::vector<Run> buildFigure();

}  // namespace figure
