#pragma once
// What kzmv507-motion prints about a motion, as text: the steps a player sends and the
// summary of `info`. Plain functions of the motion, tested without running the program.
#include <ostream>
#include <string>

#include "motion_files/motion_schedule.h"

namespace kzmv {

// A step as a line without its '\n': "1428.571 0 150 2 191", the time in milliseconds from the
// start, with three decimals where it falls between two whole ones.
std::string FormatStepLine(const TMotionStep& step);
// Every step of the playing, a line each; the playing must end (not PlayForever).
void WriteSteps(std::ostream& out, const TMotion& motion, const TPlayback& playback);

// The summary of `info`: length, keys, rate, loop, ease, named poses, and the motors the keys
// set with their lowest and highest settings and what each moves.
std::string MotionInfo(const TMotion& motion);

}  // namespace kzmv
