#pragma once
// What each motor does to the figure, in words a user understands: the one table behind
// `kzmv507-motor --list`, the slider panel and the motor table of README (a test keeps that
// table equal to FormatMotorMapMarkdown). Plain data without a window or the skeleton, so
// the client tools can carry it; a test checks its bones and components against the motor
// channel's own table and its words against the figure's pose.
//
// Right and left are the figure's own: facing the viewer at start-up, its right arm is on the
// viewer's left. Forward is towards the viewer.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/kzmv507_protocol.h"

namespace kzmv {

// Groups of motors, in the order the panel shows them.
enum class TBodyPart : std::uint8_t {
    RightArm,
    LeftArm,
    RightLeg,
    LeftLeg,
    Body,
    Head,
    WholeFigure,
    Place,
    Face,
    None
};
inline constexpr int BodyPartCount = 10;

struct TMotorDescription {
    TBodyPart Part = TBodyPart::None;
    // What the motor moves and how: "right forearm: swing back/forward at the elbow".
    std::string_view Name;
    // Joint motors: the bone's number and node name in the figure and the component of its
    // rotation ('x', 'y', 'z'); place motors: the axis ('X', 'Y', 'Z') and no bone.
    int Bone = -1;
    std::string_view BoneName;
    char Axis = 0;
    // What settings 0, 127 and 255 do.
    std::string_view AtZero, AtCentre, AtFull;
    // More for the user, may be empty.
    std::string_view Note;
    // The setting whose pose is nearest the figure's pose at start-up (the upper arms stand
    // straight out there, which their motors give at 0, not 127).
    std::int32_t StartUpSetting = 127;
    // The mirror image of a pose (left and right swapped, as a mirror shows it) sets, for this
    // motor's setting, the motor of the other side (itself for a motor on the middle) to the
    // same setting, or to the setting reflected about 127 where the direction runs the other
    // way: a turn or roll of the head or the whole figure, a move across the view, and the
    // limbs whose motors count the other way round on the other side.
    std::int32_t MirrorMotor = -1;  // -1: itself
    bool MirrorReverses = false;
};

inline constexpr int MotorMapSize = kzmv507::MotorStateMotors;
inline constexpr std::int32_t LowestMotorSetting = 0;
inline constexpr std::int32_t HighestMotorSetting = 255;
extern const std::array<TMotorDescription, MotorMapSize> MotorMap;

std::string_view BodyPartName(TBodyPart part);
bool HasChannel(const TMotorDescription& motor);
// What a sending tool tells its user about a command the window ignores (a motor outside
// 0..25 or without a channel) or takes beyond the range of settings (outside 0..255): "motor 26
// is outside 0..25: the window ignores it". Empty for an ordinary command. Such commands are
// sent all the same, since the window defines what they do; files of poses refuse them.
std::string MotorCommandWarning(std::int32_t motor, std::int32_t setting);
// The motor and setting of the mirror image of `setting` on `motor` (motor 0..25). A reflected
// setting is 254 - setting, 127 the centre; 255, one step further out than 0, reflects to 0.
std::int32_t MirroredMotor(std::int32_t motor);
std::int32_t MirroredSetting(std::int32_t motor, std::int32_t setting);
// The mirror rule in words, as README's table gives it: "swaps with 8, reversed", "stays".
std::string MirrorText(std::int32_t motor);
// Where the motor acts, in short: "bone 21 rt_fr_down_leg, y", "place, X", "face picture".
std::string TargetText(const TMotorDescription& motor);

// The map as text for a terminal: one block of three lines per motor.
std::string FormatMotorMapText();
// The map as a Markdown table, as README shows it.
std::string FormatMotorMapMarkdown();

}  // namespace kzmv
