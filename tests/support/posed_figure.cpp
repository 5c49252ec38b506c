/*
 * Loads the figure's model from the source tree, then reads joint positions and the head's
 * direction from the skeleton's pose matrices, turning model axes into scene axes.
 */
#include "tests/support/posed_figure.h"

#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "core/streams.h"
#include "model_files/model_formats.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_bones.h"

namespace kzmv::testing {

TPosedFigure::TPosedFigure() {
    RegisterModelFileFormats();
    // KZMV_SOURCE_DIR fixes the path when the tests are built, so they find the file whatever
    // folder they run in.
    std::ifstream in(std::filesystem::path(KZMV_SOURCE_DIR) / "resources" / "belmori.smd", std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    TReadOnlyMemoryStream stream(std::as_bytes(std::span(text)));
    Actor.LoadModelFromStream("belmori.smd", stream);
}

TSkeleton* TPosedFigure::Skeleton() { return &Actor.Skeleton(); }

// The actor turns the model's z axis up (scene y) and its y axis backwards (scene -z).
TXyz TPosedFigure::Joint(int bone) {
    const TMat44& pose = Actor.Skeleton().LookupBone(bone)->PoseMatrix;
    // Row 3 holds the joint's model-space origin, and (x, y, z) becomes (x, z, -y). For example, a
    // joint at model (0, 2, 5) stands at scene (0, 5, -2).
    return {pose.m[3][0], pose.m[3][2], -pose.m[3][1]};
}

TXyz TPosedFigure::Direction(int from, int to) {
    const TXyz d = Joint(to) - Joint(from);
    return d * (1.0f / Length(d));
}

TXyz TPosedFigure::Facing() {
    // Row 2 of bone 25's pose is that bone's own z axis, turned into scene axes as in Joint.
    const TMat44& pose = Actor.Skeleton().LookupBone(25)->PoseMatrix;
    return {pose.m[2][0], pose.m[2][2], -pose.m[2][1]};
}

}  // namespace kzmv::testing
