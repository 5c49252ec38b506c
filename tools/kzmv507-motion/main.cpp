// kzmv507-motion: motion files without a window.
//
//   kzmv507-motion check my.motion          whether it reads, or its first fault
//   kzmv507-motion info my.motion           length, keys, rate, loop and the motors it moves
//   kzmv507-motion steps my.motion          the steps a player sends, one a line
//   kzmv507-motion mirror my.motion         the motion mirrored, on standard output
//
// Exit codes: 0 done, 2 bad arguments or a motion with a fault.
#include <iostream>
#include <new>
#include <string>

#include "motion_files/motion_editing.h"
#include "tools/kzmv507-motion/motion_reports.h"
#include "tools/kzmv507-motion/motion_tool_options.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitBadInput = 2;

int Fail(const std::string& message) {
    std::cerr << "kzmv507-motion: " << message << "\n";
    return ExitBadInput;
}

int Run(const kzmv::TMotionToolOptions& options) {
    // Read as kzmv507-motor --play reads it, so `check` says what playing it would say.
    const std::filesystem::path file(options.File);
    const kzmv::TPoseFolder folder = file.parent_path().empty() ? "." : file.parent_path();
    std::string text;
    kzmv::TMotion motion;
    try {
        text = kzmv::ReadMotionText(file);
        motion = kzmv::ParseMotion(text, folder);
    } catch (const kzmv::Exception& error) {
        return Fail(options.File + ": " + error.Message());
    }
    switch (options.Command) {
        case kzmv::TMotionCommand::Check:
            std::cout << options.File << ": ok, " << motion.Keys.size() << " keys over " << motion.PassLengthMs()
                      << " ms\n";
            break;
        case kzmv::TMotionCommand::Info: std::cout << kzmv::MotionInfo(motion); break;
        case kzmv::TMotionCommand::Steps: {
            kzmv::TPlayback playback = kzmv::PlaybackOf(motion);
            if (options.Passes) playback.Passes = *options.Passes;
            if (options.Speed) playback.Speed = *options.Speed;
            if (playback.Passes == kzmv::PlayForever)
                return Fail(options.File + ": the motion loops forever: say how many passes with --loop N");
            kzmv::WriteSteps(std::cout, motion, playback);
            break;
        }
        case kzmv::TMotionCommand::Mirror: {
            kzmv::TMotionDocument document = kzmv::TMotionDocument::Read(text, folder);
            for (int key = 0; key < int(motion.Keys.size()); ++key) document.MirrorKey(key);
            std::cout << document.Text();
            break;
        }
    }
    std::cout.flush();
    if (!std::cout) return Fail("cannot write the output");
    return ExitDone;
}

}  // namespace

int main(int argc, char** argv) try {
    std::ios::sync_with_stdio(false);
    const kzmv::TMotionToolParse parsed = kzmv::ParseMotionToolOptions(argc, argv);
    if (!parsed.Error.empty()) {
        Fail(parsed.Error);
        std::cerr << "Try 'kzmv507-motion --help' for more information.\n";
        return ExitBadInput;
    }
    if (parsed.Options.Help) {
        std::cout << kzmv::MotionToolUsage;
        return ExitDone;
    }
    return Run(parsed.Options);
} catch (const std::bad_alloc&) {
    return Fail("out of memory");
} catch (const std::exception& error) {
    return Fail(error.what());
}
