#pragma once
// The figure as the window reads it, without textures or a window, posed by the motor channel:
// for tests that check what a motor or a pose does by where the figure's joints go.
//
// Directions are the figure's own, in the scene where it faces the camera:
//
//        up (+y)
//         |   figure's left (+x, the viewer's right)
//         |  /
//         | /____ forward (+z, towards the viewer)
#include <cstdint>

#include "core/vector_geometry.h"
#include "figure/motor_channel/motor_channel.h"
#include "meshes/actor.h"

namespace kzmv::testing {

class TPosedFigure final : public TMotorTargets {
public:
    TPosedFigure();

    TSkeleton* Skeleton() override;
    void SetActorPosition(int, float) override {}
    std::int32_t& FaceBaseIndex() override { return base_; }
    std::int32_t& FaceStripIndex() override { return strip_; }
    void ComposeFace(std::int32_t, std::int32_t) override {}

    void Command(std::int32_t motor, std::int32_t setting) { HandleMotorCommand(motor, setting, *this); }
    // Where a bone's joint stands in the scene.
    TXyz Joint(int bone);
    // The unit direction from one joint to another.
    TXyz Direction(int from, int to);
    // Where the face looks: the head bone's own z axis (forward at start-up).
    TXyz Facing();

    TActor Actor;

private:
    std::int32_t base_ = 5, strip_ = 1;
};

inline constexpr TXyz Up{0, 1, 0}, Down{0, -1, 0}, Forward{0, 0, 1}, Back{0, 0, -1}, ItsLeft{1, 0, 0},
    ItsRight{-1, 0, 0};

// Bones of the segments whose direction a pose's words describe.
struct TSegment {
    int From, To;
};
inline constexpr TSegment RightUpperArm{20, 21}, RightForearm{21, 22}, LeftUpperArm{16, 17}, LeftForearm{17, 18},
    RightThigh{10, 11}, RightShin{11, 12}, LeftThigh{5, 6}, LeftShin{6, 7}, Spine{13, 23}, Head{25, 26};

}  // namespace kzmv::testing
