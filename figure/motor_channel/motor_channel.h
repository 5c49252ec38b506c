#pragma once
// The motor command channel: turns one (motor, setting) command from the controlling program
// into one change of the figure — a joint's Euler rotation component in the skeleton's active
// frame, one coordinate of the figure's position, or one of the two face-picture choices.
// Independent of any window: the form forwards the message parameters to HandleMotorCommand
// and exposes what the channel changes through TMotorTargets.
#include <array>
#include <cstdint>
#include <numbers>

#include "protocol/kzmv507_protocol.h"

namespace kzmv {

class TSkeleton;

// The window message number of a motor command (decimal 5121).
using kzmv507::MotorCommandMessage;

// pi/2 rounded to nearest in extended precision (64-bit significand).
constexpr long double HalfPi = std::numbers::pi_v<long double> / 2;

constexpr std::int32_t MotorCentreSetting = 127;

// ((setting - 127) / 128) * pi/2 in extended precision, rounded once to single.
// Settings are never clamped; setting - 127 wraps like 32-bit signed arithmetic.
float SettingToAngle(std::int32_t setting);

// |setting - 127| / 32 rounded to single, then to the nearest integer with ties to even:
// 0..4 for settings 0..255, larger beyond.
std::int32_t FaceStep(std::int32_t setting);

// (setting - 127) * 2 in wrapping 32-bit arithmetic, as a single.
float PositionOffset(std::int32_t setting);

enum class TMotorChannel : std::uint8_t { mcNothing, mcJoint, mcPosition, mcFaceBase, mcFaceStrip };

// How a joint row derives the stored rotation from v = SettingToAngle(setting).
enum class TJointFormula : std::uint8_t {
    jfAngle,            // v
    jfNegated,          // -v (setting 127 stores negative zero)
    jfDoubled,          // 2v
    jfPlusHalfPi,       // v + pi/2
    jfMinusHalfPiMinus  // -pi/2 - v
};

struct TMotorRow {
    TMotorChannel Channel = TMotorChannel::mcNothing;
    int BoneIndex = 0;  // joint rows: the bone's node number, the entry of the RotationList
    int Component = 0;  // joint rows: 0 = x, 1 = y, 2 = z; position rows: the axis
    TJointFormula Formula = TJointFormula::jfAngle;
};

constexpr int MotorCount = 26;

// One row per motor number 0..25.
extern const std::array<TMotorRow, MotorCount> MotorTable;

// The value a joint row writes, computed from v in extended precision and rounded once to single.
float JointValue(TJointFormula formula, float angle);

// What the channel changes; the real actor and form implement it.
class TMotorTargets {
public:
    // The actor's skeleton; none makes every joint command do nothing.
    virtual TSkeleton* Skeleton() = 0;
    // axis: 0 = X, 1 = Y, 2 = Z of the actor's Position.
    virtual void SetActorPosition(int axis, float value) = 0;
    virtual std::int32_t& FaceBaseIndex() = 0;
    virtual std::int32_t& FaceStripIndex() = 0;
    virtual void ComposeFace(std::int32_t baseIndex, std::int32_t stripIndex) = 0;

protected:
    ~TMotorTargets() = default;
};

// Runs one motor command. Motor numbers are compared as unsigned, so negative ones are out of
// range like those above 25; those and the motors without a channel change nothing.
void HandleMotorCommand(std::int32_t motor, std::int32_t setting, TMotorTargets& targets);

}  // namespace kzmv
