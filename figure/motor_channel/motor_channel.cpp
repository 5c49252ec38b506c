#include "figure/motor_channel/motor_channel.h"

#include <cmath>
#include <limits>

#include "core/exceptions.h"
#include "skeleton/skeleton.h"

namespace kzmv {

// pi/2 rounded to nearest has the significand 0xC90FDAA22168C235. Its 20-digit decimal form
// 1.5707963267948966192 is not enough to name it: as a literal it rounds to the neighbour below.
static_assert(HalfPi == 0xC.90FDAA22168C235p-3L, "HalfPi must be pi/2 rounded to nearest in extended precision");
static_assert(std::numeric_limits<long double>::digits == 64,
              "the channel's angles are defined in extended precision (64-bit significand)");

namespace {

constexpr int X = 0, Y = 1, Z = 2;

constexpr TMotorRow Nothing{};

constexpr TMotorRow Joint(int bone, int component, TJointFormula formula) {
    return {TMotorChannel::mcJoint, bone, component, formula};
}

constexpr TMotorRow Position(int axis) { return {TMotorChannel::mcPosition, 0, axis, TJointFormula::jfAngle}; }

// Wrapping 32-bit arithmetic: out-of-range settings are never clamped, and even the extreme
// ones must not overflow.
std::int32_t CentredSetting(std::int32_t setting) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(setting) -
                                     static_cast<std::uint32_t>(MotorCentreSetting));
}

// A command whose entry does not exist (no frame at all, or a frame with fewer entries) does
// nothing: it neither makes the active frame nor deforms the meshes.
void RunJointChannel(const TMotorRow& row, std::int32_t setting, TMotorTargets& targets) {
    TSkeleton* skeleton = targets.Skeleton();
    if (skeleton == nullptr || !skeleton->ActiveFrameHoldsRotation(row.BoneIndex)) return;
    TXyz rotation = skeleton->ActiveFrame().RotationList.ItemAt(row.BoneIndex);
    const float value = JointValue(row.Formula, SettingToAngle(setting));
    switch (row.Component) {
        case X: rotation.x = value; break;
        case Y: rotation.y = value; break;
        default: rotation.z = value; break;
    }
    skeleton->SetActiveRotation(row.BoneIndex, rotation);
}

// The stored index changes before the face is composed and stays changed if composing fails;
// an unchanged index composes nothing.
void RunFaceChannel(std::int32_t& index, std::int32_t newIndex, TMotorTargets& targets) {
    if (newIndex == index) return;
    index = newIndex;
    targets.ComposeFace(targets.FaceBaseIndex(), targets.FaceStripIndex());
}

}  // namespace

const std::array<TMotorRow, MotorCount> MotorTable = {
    Joint(21, Y, TJointFormula::jfNegated),           // 0: right lower arm
    Joint(20, Z, TJointFormula::jfPlusHalfPi),        // 1: right upper arm
    Joint(19, X, TJointFormula::jfDoubled),           // 2: right shoulder root
    Joint(13, X, TJointFormula::jfAngle),             // 3: upper body
    Nothing,                                          // 4
    Joint(11, Y, TJointFormula::jfAngle),             // 5: right lower leg
    Joint(10, Z, TJointFormula::jfAngle),             // 6: right upper leg
    Joint(8, X, TJointFormula::jfAngle),              // 7: right hip root
    Joint(17, Y, TJointFormula::jfAngle),             // 8: left lower arm
    Joint(16, Z, TJointFormula::jfMinusHalfPiMinus),  // 9: left upper arm
    Joint(15, X, TJointFormula::jfDoubled),           // 10: left shoulder root
    Joint(25, X, TJointFormula::jfAngle),             // 11: head
    Joint(25, Y, TJointFormula::jfAngle),             // 12: head
    Joint(6, Y, TJointFormula::jfNegated),            // 13: left lower leg
    Joint(5, Z, TJointFormula::jfAngle),              // 14: left upper leg
    Joint(3, X, TJointFormula::jfAngle),              // 15: left hip root
    Position(X),                                      // 16
    Position(Y),                                      // 17
    Position(Z),                                      // 18
    Joint(1, X, TJointFormula::jfDoubled),            // 19: whole figure's root
    Joint(1, Y, TJointFormula::jfDoubled),            // 20
    Joint(1, Z, TJointFormula::jfDoubled),            // 21
    Nothing,                                          // 22
    Nothing,                                          // 23
    {TMotorChannel::mcFaceBase},                      // 24
    {TMotorChannel::mcFaceStrip},                     // 25
};

float SettingToAngle(std::int32_t setting) {
    const long double quarters = static_cast<long double>(CentredSetting(setting)) / 128.0f;
    const long double angle = quarters * HalfPi;
    return static_cast<float>(angle);
}

std::int32_t FaceStep(std::int32_t setting) {
    // |INT32_MIN| wraps to itself, as in 32-bit arithmetic.
    const std::int32_t centred = CentredSetting(setting);
    const std::int32_t distance =
        centred < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(centred)) : centred;
    const float step = static_cast<float>(static_cast<long double>(distance) * 0.03125L);
    // The program never leaves the default rounding mode, so this rounds ties to even.
    return static_cast<std::int32_t>(std::nearbyint(step));
}

float PositionOffset(std::int32_t setting) {
    const auto doubled = static_cast<std::int32_t>(static_cast<std::uint32_t>(CentredSetting(setting)) * 2u);
    return static_cast<float>(doubled);
}

float JointValue(TJointFormula formula, float angle) {
    const long double v = angle;
    switch (formula) {
        case TJointFormula::jfAngle: return angle;
        case TJointFormula::jfNegated: return -angle;
        case TJointFormula::jfDoubled: return static_cast<float>(2 * v);
        case TJointFormula::jfPlusHalfPi: return static_cast<float>(v + HalfPi);
        case TJointFormula::jfMinusHalfPiMinus: return static_cast<float>(-HalfPi - v);
    }
    Assert(false);
    return 0;
}

void HandleMotorCommand(std::int32_t motor, std::int32_t setting, TMotorTargets& targets) {
    if (static_cast<std::uint32_t>(motor) >= static_cast<std::uint32_t>(MotorCount)) return;
    const TMotorRow& row = MotorTable[static_cast<std::size_t>(motor)];
    switch (row.Channel) {
        case TMotorChannel::mcNothing: return;
        case TMotorChannel::mcJoint: RunJointChannel(row, setting, targets); return;
        case TMotorChannel::mcPosition: targets.SetActorPosition(row.Component, PositionOffset(setting)); return;
        case TMotorChannel::mcFaceBase: RunFaceChannel(targets.FaceBaseIndex(), 5 - FaceStep(setting), targets); return;
        case TMotorChannel::mcFaceStrip:
            RunFaceChannel(targets.FaceStripIndex(), FaceStep(setting) + 1, targets);
            return;
    }
}

}  // namespace kzmv
