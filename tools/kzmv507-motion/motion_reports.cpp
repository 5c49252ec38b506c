/*
 * Turns a parsed motion into the text kzmv507-motion prints. FormatStepLine renders one scheduled
 * step, and WriteSteps drains a TMotionSchedule built from the motion and a playback, writing one
 * line per step. MotionInfo runs a one-pass schedule only to count its steps, then tallies eases,
 * pose uses and each motor's lowest and highest setting straight from the keys. Nothing is kept
 * between calls.
 */
#include "tools/kzmv507-motion/motion_reports.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <sstream>

#include "protocol/motor_map.h"

namespace kzmv {

std::string FormatStepLine(const TMotionStep& step) {
    const long long micros = step.At.count();
    // Integer division gives the whole milliseconds and the remainder the microseconds past them:
    // At = 1428571 µs gives "1428", then ".571", so "1428.571"; a remainder of 0 adds no decimals.
    std::string line = std::to_string(micros / 1000);
    if (micros % 1000 != 0) {
        // The buffer only needs the dot, three digits of a remainder below 1000 and the
        // terminator.
        std::array<char, 8> fraction{};
        std::snprintf(fraction.data(), fraction.size(), ".%03lld", micros % 1000);
        line += fraction.data();
    }
    return line + " " + FormatMotorCommandLine(step.Settings);
}

void WriteSteps(std::ostream& out, const TMotion& motion, const TPlayback& playback) {
    // Callers must first replace PlayForever with a count, as kzmv507-motion's `steps` does.
    Assert(playback.Passes != PlayForever);
    TMotionSchedule schedule(motion, playback);
    while (const std::optional<TMotionStep> step = schedule.Next()) out << FormatStepLine(*step) << '\n';
}

std::string MotionInfo(const TMotion& motion) {
    std::ostringstream out;
    const std::int32_t length = motion.PassLengthMs();
    TPlayback onePass = PlaybackOf(motion);
    // A single pass makes the count the steps of one pass, whatever the motion's own loop, even
    // one that loops forever.
    onePass.Passes = 1;
    std::size_t steps = 0;
    for (TMotionSchedule schedule(motion, onePass); schedule.Next();) ++steps;

    out << "duration  " << length << " ms";
    if (motion.Passes == PlayForever)
        out << " a pass, looping forever\n";
    else if (motion.Passes > 1)
        out << " a pass, " << motion.Passes << " passes: " << std::int64_t(length) * motion.Passes << " ms\n";
    else
        out << "\n";
    // Keys.front() assumes the motion has at least one key.
    out << "keys      " << motion.Keys.size() << ", from " << motion.Keys.front().TimeMs << " ms to " << length
        << " ms\n";
    out << "rate      " << motion.StepRate << " steps a second; " << steps << " steps a pass\n";
    out << "loop      " << (motion.Passes == PlayForever ? std::string("forever") : std::to_string(motion.Passes))
        << "\n";

    // A std::map lists the eases in TEase order, so the same motion always prints the same line.
    std::map<TEase, int> eases;
    for (const TMotionKey& key : motion.Keys) ++eases[key.Ease];
    out << "ease      ";
    for (auto it = eases.begin(); it != eases.end(); ++it)
        out << (it == eases.begin() ? "" : ", ") << EaseName(it->first) << " (" << it->second
            << (it->second == 1 ? " key)" : " keys)");
    out << "\n";

    out << "poses     ";
    if (motion.Poses.empty()) out << "none";
    for (std::size_t i = 0; i < motion.Poses.size(); ++i) {
        const std::string& name = motion.Poses[i].Name;
        // Counts the keys that name this pose; a pose no key uses is listed without a count.
        const auto uses = std::count_if(motion.Keys.begin(), motion.Keys.end(),
                                        [&](const TMotionKey& key) { return key.PoseName == name; });
        out << (i == 0 ? "" : ", ") << name;
        if (uses > 0) out << " (" << uses << (uses == 1 ? " key)" : " keys)");
    }
    out << "\n";

    std::array<std::int32_t, MotionMotors> lowest, highest;
    // Each lowest starts above any setting and each highest below any, so the first real setting
    // replaces both; a motor no key sets keeps highest below LowestSetting, which is how the count
    // and the loop below skip it.
    lowest.fill(HighestSetting + 1);
    highest.fill(LowestSetting - 1);
    for (const TMotionKey& key : motion.Keys)
        for (const TMotorSetting& s : key.Settings) {
            lowest[std::size_t(s.Motor)] = std::min(lowest[std::size_t(s.Motor)], s.Setting);
            highest[std::size_t(s.Motor)] = std::max(highest[std::size_t(s.Motor)], s.Setting);
        }
    const auto used = std::count_if(highest.begin(), highest.end(), [](std::int32_t h) { return h >= LowestSetting; });
    out << "motors    " << used << " (motor, lowest..highest setting, what it moves)\n";
    for (std::size_t m = 0; m < highest.size(); ++m) {
        if (highest[m] < LowestSetting) continue;
        std::array<char, 32> range{};
        // Fixed widths line the columns up: motor 2 set from 150 to 200 gives "   2  150..200  "
        // before its name.
        std::snprintf(range.data(), range.size(), "%4zu  %3d..%-3d  ", m, lowest[m], highest[m]);
        out << range.data() << MotorMap[m].Name << "\n";
    }
    return out.str();
}

}  // namespace kzmv
