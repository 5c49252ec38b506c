/*
 * Holds the one table of what each of the 26 motors does and turns it into the words the tools
 * show. A motor index picks a TMotorDescription, and its fields feed the mirror rule, the command
 * warning and the two listings. Entries whose Part is None (NoChannel) are motors that do nothing.
 * The warning, MirrorText and both listings test HasChannel before they read a motor's bone, axis
 * or mirror fields. MotorCommandWarning is the only function here that checks the motor's range;
 * the others index MotorMap directly, so their motor must already lie in 0..25.
 */
#include "protocol/motor_map.h"

#include <algorithm>
#include <sstream>

namespace kzmv {

namespace {

using P = TBodyPart;

// The entry for a motor without a channel: Part None marks it for HasChannel, Bone -1 makes
// TargetText give nothing, MirrorMotor -1 maps it onto itself and MirrorReverses false leaves its
// setting unmirrored.
constexpr TMotorDescription NoChannel{P::None, "no channel: does nothing", -1, "", 0, "", "", "", "", 127, -1, false};
// Words for the last field of each row, MirrorReverses, so the table reads as what the mirror
// image does to the setting.
constexpr bool Reverses = true, Keeps = false;

}  // namespace

// Worked out on the running window (screenshots from the front, the side and below) and checked
// by a test against the bones' directions in the figure's pose.
const std::array<TMotorDescription, MotorMapSize> MotorMap = {{
    {P::RightArm, "right forearm: swing back/forward at the elbow", 21, "rt_fr_down_leg", 'y', "points backward",
     "straight (start-up)", "points forward", "", 127, 8, Reverses},
    {P::RightArm, "right upper arm: lower from straight out", 20, "rt_fr_up_leg", 'z', "straight out (start-up)",
     "hangs straight down", "points into the body", "", 0, 9, Keeps},
    {P::RightArm, "right arm: twist along its length", 19, "rt_fr_root", 'x', "half a turn", "no twist (start-up)",
     "half a turn the other way", "at 191 the elbow bends upwards, at 63 downwards", 127, 10, Reverses},
    {P::Body, "upper body: bend back/forward at the waist", 13, "up_body_root", 'x', "bent flat backwards",
     "upright (start-up)", "bent flat forwards", "", 127, -1, Keeps},
    NoChannel,
    {P::RightLeg, "right lower leg: bend at the knee", 11, "rt_bk_down_leg", 'y', "shin points forward",
     "straight (start-up)", "shin points backward", "", 127, 13, Reverses},
    {P::RightLeg, "right leg: spread out/in at the hip", 10, "rt_bk_up_leg", 'z', "straight out to the side",
     "straight down (start-up)", "across the other leg", "", 127, 14, Reverses},
    {P::RightLeg, "right leg: swing back/forward at the hip", 8, "rt_bk_root", 'x', "straight back",
     "straight down (start-up)", "straight forward", "", 127, 15, Reverses},
    {P::LeftArm, "left forearm: swing forward/back at the elbow", 17, "lf_fr_down_leg", 'y', "points forward",
     "straight (start-up)", "points backward", "", 127, 0, Reverses},
    {P::LeftArm, "left upper arm: lower from straight out", 16, "lf_fr_up_leg", 'z', "straight out (start-up)",
     "hangs straight down", "points into the body", "", 0, 1, Keeps},
    {P::LeftArm, "left arm: twist along its length", 15, "lf_fr_root", 'x', "half a turn", "no twist (start-up)",
     "half a turn the other way", "at 63 the elbow bends upwards, at 191 downwards", 127, 2, Reverses},
    {P::Head, "head: turn right/left", 25, "neck_up_head", 'x', "looks to its right", "looks ahead (start-up)",
     "looks to its left", "", 127, -1, Reverses},
    {P::Head, "head: nod down/up", 25, "neck_up_head", 'y', "looks straight down", "looks ahead (start-up)",
     "looks straight up", "", 127, -1, Keeps},
    {P::LeftLeg, "left lower leg: bend at the knee", 6, "lf_bk_down_leg", 'y', "shin points backward",
     "straight (start-up)", "shin points forward", "", 127, 5, Reverses},
    {P::LeftLeg, "left leg: spread in/out at the hip", 5, "lf_bk_up_leg", 'z', "across the other leg",
     "straight down (start-up)", "straight out to the side", "", 127, 6, Reverses},
    {P::LeftLeg, "left leg: swing forward/back at the hip", 3, "lf_bk_root", 'x', "straight forward",
     "straight down (start-up)", "straight back", "", 127, 7, Reverses},
    {P::Place, "figure: move left/right across the view", -1, "", 'X', "254 units left, out of view",
     "centre (start-up)", "256 units right, out of view", "2 units a step; clear of the view's sides from 120 to 134",
     127, -1, Reverses},
    {P::Place, "figure: move down/up", -1, "", 'Y', "254 units down, out of view", "centre (start-up)",
     "256 units up, out of view", "2 units a step", 127, -1, Keeps},
    {P::Place, "figure: move away/closer", -1, "", 'Z', "254 units away, small", "centre (start-up)",
     "256 units closer, behind the camera", "2 units a step; the camera stands 60 units in front", 127, -1, Keeps},
    {P::WholeFigure, "whole figure: tip back/forward", 1, "root", 'x', "upside down", "upright (start-up)",
     "upside down", "64 lies on its back, 190 on its front", 127, -1, Keeps},
    {P::WholeFigure, "whole figure: roll onto its side", 1, "root", 'y', "upside down", "upright (start-up)",
     "upside down", "64 lies on its right side, 190 on its left", 127, -1, Reverses},
    {P::WholeFigure, "whole figure: turn about the vertical", 1, "root", 'z', "back to the viewer",
     "faces the viewer (start-up)", "back to the viewer", "64 turns to its right, 190 to its left", 127, -1, Reverses},
    NoChannel,
    NoChannel,
    {P::Face, "face: eyes (base picture)", -1, "", 0, "picture 1, round eyes", "picture 5, wink (start-up)",
     "picture 1, round eyes",
     "111-143 wink (5), 80-110 and 144-174 wide (4), 47-79 and 175-207 closed (3), 16-46 and 208-238 happy "
     "(2), the rest round (1)",
     127, -1, Keeps},
    {P::Face, "face: mouth (centre strip)", -1, "", 0, "picture 5, cat mouth", "picture 1, smile (start-up)",
     "picture 5, cat mouth",
     "111-143 smile (1), 80-110 and 144-174 round (2), 47-79 and 175-207 flat (3), 16-46 and 208-238 laugh "
     "(4), the rest cat (5)",
     127, -1, Keeps},
}};

// The None case breaks out of the switch to the final return, as does any value outside the
// enumerators.
std::string_view BodyPartName(TBodyPart part) {
    switch (part) {
        case P::RightArm: return "right arm";
        case P::LeftArm: return "left arm";
        case P::RightLeg: return "right leg";
        case P::LeftLeg: return "left leg";
        case P::Body: return "body";
        case P::Head: return "head";
        case P::WholeFigure: return "whole figure";
        case P::Place: return "place";
        case P::Face: return "face";
        case P::None: break;
    }
    return "none";
}

// In this table, motors 4, 22 and 23 are the ones without a channel.
bool HasChannel(const TMotorDescription& motor) { return motor.Part != P::None; }

// The checks run in order and the first that matches gives the only warning. The range check comes
// first so that MotorMap is indexed only for 0..25. The setting is judged only for a motor that
// has a channel: motor 4 with setting 300 gives just "motor 4 has no channel: it does nothing".
std::string MotorCommandWarning(std::int32_t motor, std::int32_t setting) {
    std::string warning;
    if (motor < 0 || motor >= MotorMapSize)
        warning = "motor " + std::to_string(motor) + " is outside 0..25: the window ignores it";
    else if (!HasChannel(MotorMap[std::size_t(motor)]))
        warning = "motor " + std::to_string(motor) + " has no channel: it does nothing";
    else if (setting < LowestMotorSetting || setting > HighestMotorSetting)
        warning = "setting " + std::to_string(setting) + " of motor " + std::to_string(motor) +
                  " is outside 0..255: the window takes it as it is";
    // Empty when none of the three cases applies, which is an ordinary command.
    return warning;
}

// Example: motor 0, the right forearm, has MirrorMotor 8 and gives 8; motor 3, the upper body, has
// -1 and gives 3 itself.
std::int32_t MirroredMotor(std::int32_t motor) {
    const std::int32_t partner = MotorMap[std::size_t(motor)].MirrorMotor;
    return partner >= 0 ? partner : motor;
}

// A motor marked Keeps passes its setting through unchanged.
std::int32_t MirroredSetting(std::int32_t motor, std::int32_t setting) {
    if (!MotorMap[std::size_t(motor)].MirrorReverses) return setting;
    // Reflects about 127 as 254 - setting, never below 0. Examples: 0 gives 254, 127 stays 127,
    // 200 gives 54, and 255 gives -1, which is raised to 0.
    return std::max(2 * 127 - setting, LowestMotorSetting);
}

// Examples: motor 0 gives "swaps with 8, reversed", motor 3 gives "stays", motor 24 gives "stays
// (the pictures are not mirrored)", and motor 4 gives the empty string.
std::string MirrorText(std::int32_t motor) {
    const TMotorDescription& d = MotorMap[std::size_t(motor)];
    if (!HasChannel(d)) return "";
    std::string text = d.MirrorMotor >= 0 ? "swaps with " + std::to_string(d.MirrorMotor) : "stays";
    if (d.MirrorReverses) text += ", reversed";
    if (d.Part == P::Face) text += " (the pictures are not mirrored)";
    return text;
}

// A bone number decides first, so the head and whole-figure motors show their bone. Place motors
// have no bone and an upper-case axis: motor 16 gives "place, X". A motor without a channel falls
// through to the empty string.
std::string TargetText(const TMotorDescription& motor) {
    if (motor.Bone >= 0)
        return "bone " + std::to_string(motor.Bone) + " " + std::string(motor.BoneName) + ", " + motor.Axis;
    if (motor.Part == P::Place) return std::string("place, ") + motor.Axis;
    if (motor.Part == P::Face) return "face picture";
    return "";
}

// Writes the preamble, then one block per motor. The block has a name line; a motor with a channel
// adds its part and target, its settings line, its note when there is one and its mirror rule.
std::string FormatMotorMapText() {
    std::ostringstream out;
    out << "Motor settings run from 0 to 255. Right and left are the figure's own (facing you, its right arm\n"
           "is on your left); forward is towards you. At start-up the arms stand straight out: their\n"
           "upper-arm motors give that at 0, so all motors at 127 is not the start-up pose.\n";
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        const TMotorDescription& d = MotorMap[std::size_t(motor)];
        // A leading space for motors 0..9 lines their numbers up with the two-digit ones.
        out << "\n" << (motor < 10 ? " " : "") << motor << "  " << d.Name;
        if (!HasChannel(d)) {
            out << "\n";
            continue;
        }
        out << "  [" << BodyPartName(d.Part) << "; " << TargetText(d) << "]\n";
        out << "    0: " << d.AtZero << " | 127: " << d.AtCentre << " | 255: " << d.AtFull << "\n";
        if (!d.Note.empty()) out << "    " << d.Note << "\n";
        out << "    mirrored: " << MirrorText(motor) << "\n";
    }
    return out.str();
}

// The Note is put in parentheses after the name cell, not in a column of its own.
std::string FormatMotorMapMarkdown() {
    std::ostringstream out;
    out << "| Motor | Part | What it moves | 0 | 127 | 255 | Acts on | Mirror |\n";
    out << "|---|---|---|---|---|---|---|---|\n";
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        const TMotorDescription& d = MotorMap[std::size_t(motor)];
        if (!HasChannel(d)) {
            // A motor without a channel still fills all eight columns, with every cell except the
            // number and the name left blank, so the table stays rectangular.
            out << "| " << motor << " | | " << d.Name << " | | | | | |\n";
            continue;
        }
        out << "| " << motor << " | " << BodyPartName(d.Part) << " | " << d.Name;
        if (!d.Note.empty()) out << " (" << d.Note << ")";
        out << " | " << d.AtZero << " | " << d.AtCentre << " | " << d.AtFull << " | " << TargetText(d) << " | "
            << MirrorText(motor) << " |\n";
    }
    return out.str();
}

}  // namespace kzmv
