#pragma once
// The figure without a window: the window's scene, started the way the window starts it and
// driven by the same motor channel, for pictures and exports made with no display. It draws
// nothing itself: a viewer on its camera does, in whatever view it is given.
#include <cstdint>
#include <string>

#include "figure/figure_scene.h"
#include "figure/motor_channel/motor_channel.h"
#include "platform/scene/materials.h"

namespace kzmv {

class TWindowlessFigure final : private TMotorTargets {
public:
    // Builds the scene and does to it what the window's start-up does: loads the figure and its
    // reference frame, stops the actor's own frame stepping and composes face 5 with the strip
    // of face 1. The texture and face bitmaps are read from `dataFolder` (ending with a
    // separator; empty for the current folder). Raises what a failed load raises: ETexture for a
    // missing texture file, the picture errors for a face picture.
    explicit TWindowlessFigure(std::string dataFolder);
    ~TWindowlessFigure();
    TWindowlessFigure(const TWindowlessFigure&) = delete;
    TWindowlessFigure& operator=(const TWindowlessFigure&) = delete;

    TScene& Scene() { return *scene_.Scene; }
    TActor& Actor() { return *scene_.Actor1; }
    TCamera& Camera() { return *scene_.Camera1; }
    THUDSprite& Banner() { return *scene_.HUDSprite1; }
    TMaterialLibrary& MaterialLibrary() { return library_; }

    // One motor command, run by the motor channel exactly as the window runs a motor message.
    void MotorCommand(std::int32_t motor, std::int32_t setting);
    std::int32_t FaceBase() const { return faceBaseIndex_; }
    std::int32_t FaceStrip() const { return faceStripIndex_; }

private:
    TSkeleton* Skeleton() override;
    void SetActorPosition(int axis, float value) override;
    std::int32_t& FaceBaseIndex() override { return faceBaseIndex_; }
    std::int32_t& FaceStripIndex() override { return faceStripIndex_; }
    void ComposeFace(std::int32_t base, std::int32_t strip) override;

    std::string dataFolder_;
    TMaterialLibrary library_;  // before the scene, whose actor uses it
    TFigureScene scene_;
    std::int32_t faceBaseIndex_ = 5;
    std::int32_t faceStripIndex_ = 1;
};

}  // namespace kzmv
