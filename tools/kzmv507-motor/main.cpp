// kzmv507-motor: sends motor commands to the running figure window and reads what it received.
//
//   kzmv507-motor 2 200 11 0        motor 2 to 200, then motor 11 to 0
//   kzmv507-motor -                 pairs read line by line from standard input
//   kzmv507-motor --list            what each motor does
//   kzmv507-motor --get             the settings the window last received
//   kzmv507-motor --play wave.motion   a motion in real time (--on-stop start-up: Ctrl-C leaves
//                                      the start-up pose)
//   kzmv507-motor --record my.motion   what other programs send, as a motion, until Ctrl-C
//
// Exit codes: 0 done, 2 bad arguments or input, 3 no display, 4 no figure window (none, more
// than one without --window, or gone), 5 --sync timed out, 6 the window publishes no motor
// state (--get, --record), 130 a motion stopped by Ctrl-C.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "client/kzmv507_client.h"
#include "motion_files/motion_format.h"
#include "motion_files/motion_schedule.h"
#include "motion_files/motor_command_text.h"
#include "protocol/motor_map.h"
#include "tools/kzmv507-motor/motion_playing.h"
#include "tools/kzmv507-motor/motion_recording.h"
#include "tools/kzmv507-motor/motor_options.h"
#include "tools/kzmv507-motor/wait_until.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitBadArguments = 2;
constexpr int ExitNoDisplay = 3;
constexpr int ExitNoWindow = 4;
constexpr int ExitNotHandled = 5;
constexpr int ExitNoState = 6;
constexpr int ExitStopped = 130;  // as a shell reports a program ended by Ctrl-C

// Set by SIGINT and SIGTERM while a motion plays or records.
volatile std::sig_atomic_t stopRequested = 0;

int Fail(int code, const std::string& message) {
    std::cerr << "kzmv507-motor: " << message << "\n";
    return code;
}

// A mistake in the command line: its cause, and where to read how it goes.
int BadUse(const std::string& message) {
    Fail(ExitBadArguments, message);
    std::cerr << "Try 'kzmv507-motor --help' for more information.\n";
    return ExitBadArguments;
}

// Sent as they are, since the window defines what they do, but a user who typed one by
// mistake hears of it.
void WarnIfOutOfRange(const kzmv::TMotorOptions& options, std::int32_t motor, std::int32_t setting,
                      const std::string& where) {
    if (options.Quiet) return;
    if (const std::string warning = kzmv::MotorCommandWarning(motor, setting); !warning.empty())
        std::cerr << "kzmv507-motor: " << where << warning << "\n";
}

void PrintState(kzmv507::FigureClient& figure, const kzmv507::MotorState& state) {
    std::cout << "# window " << kzmv507::WindowIdText(figure.Window()) << ": " << state.Handled
              << " motor messages handled\n";
    for (int motor = 0; motor < kzmv507::MotorStateMotors; ++motor) {
        const std::int32_t setting = state.Settings[std::size_t(motor)];
        const kzmv::TMotorDescription& description = kzmv::MotorMap[std::size_t(motor)];
        std::string line = setting == kzmv507::MotorSettingNotSet
                               ? "# " + std::to_string(motor) + " not set"
                               : std::to_string(motor) + " " + std::to_string(setting);
        line.resize(std::max<std::size_t>(line.size() + 1, 14), ' ');
        std::cout << line << (line[0] == '#' ? " " : "# ") << description.Name << "\n";
    }
}

// A window that publishes no state (or one of another shape) is there all the same.
int StateExit(const kzmv507::FigureClient& figure) {
    return figure.LastError() == kzmv507::ClientError::NoState ? ExitNoState : ExitNoWindow;
}

int ListWindows(kzmv507::FigureClient& figure) {
    const auto windows = figure.FigureWindows();
    for (const auto& w : windows) {
        std::cout << kzmv507::WindowIdText(w.Id) << "  ";
        std::cout << (w.ProcessId >= 0 ? "pid " + std::to_string(w.ProcessId) : std::string("pid unknown"));
        std::cout << "  \"" << w.Title << "\"\n";
    }
    if (windows.empty()) return Fail(ExitNoWindow, kzmv507::NoFigureWindowText());
    return ExitDone;
}

// Picks the window: the one given, or the only one on the display.
int ChooseWindow(kzmv507::FigureClient& figure, const kzmv::TMotorOptions& options) {
    if (options.WindowId != 0) {
        if (!figure.UseWindow(options.WindowId)) return Fail(ExitNoWindow, figure.ErrorText());
        if (!figure.IsFigureWindow() && !options.Quiet)
            std::cerr << "kzmv507-motor: window " << kzmv507::WindowIdText(options.WindowId)
                      << " is not a figure window (class " << kzmv507::FigureWindowClass << "): sending anyway\n";
        return ExitDone;
    }
    if (!figure.FindWindow(std::chrono::milliseconds(static_cast<long long>(options.WaitSeconds * 1000))))
        return Fail(ExitNoWindow, figure.ErrorText());
    const auto windows = figure.FigureWindows();
    if (windows.size() > 1) {
        std::string ids;
        for (const auto& w : windows) ids += (ids.empty() ? "" : ", ") + kzmv507::WindowIdText(w.Id);
        return Fail(ExitNoWindow, std::to_string(windows.size()) + " figure windows on the display (" + ids +
                                      "): choose one with --window ID (see --list-windows)");
    }
    return ExitDone;
}

// Sends standard input's pairs as they come; returns the exit code and counts what was sent.
int SendInput(kzmv507::FigureClient& figure, const kzmv::TMotorOptions& options, std::uint32_t& sent) {
    kzmv::TCommandTextReader reader(std::cin);
    std::vector<kzmv::TMotorSetting> pairs;
    try {
        while (reader.Next(pairs)) {
            const std::string where = "line " + std::to_string(reader.Line()) + ": ";
            for (const auto [motor, setting] : pairs) {
                WarnIfOutOfRange(options, motor, setting, where);
                if (!figure.SendMotorCommand(motor, setting)) return Fail(ExitNoWindow, figure.ErrorText());
                ++sent;
            }
            // Lines that wait in the input buffer go out together; a slow stream goes line by line.
            if (!reader.MoreWaiting() && !figure.Flush()) return Fail(ExitNoWindow, figure.ErrorText());
        }
    } catch (const kzmv::ECommandInput& fault) {
        // Nothing of the faulty line has been sent; what came before goes out.
        figure.Flush();
        return Fail(ExitBadArguments, fault.Message());
    }
    return ExitDone;
}

// Every motor with a channel to the setting nearest the figure's start-up pose.
void SendStartUpPose(kzmv507::FigureClient& figure) {
    for (int motor = 0; motor < kzmv::MotorMapSize; ++motor)
        if (kzmv::HasChannel(kzmv::MotorMap[std::size_t(motor)]))
            figure.SendMotorCommand(motor, kzmv::MotorMap[std::size_t(motor)].StartUpSetting);
}

// Reads the motion and how to play it; the exit code, and the playback in `playback`.
int ReadPlay(const kzmv::TMotorOptions& options, kzmv::TMotion& motion, kzmv::TPlayback& playback) {
    try {
        motion = kzmv::ReadMotionFile(options.PlayFile);
    } catch (const kzmv::Exception& error) {
        // A motion with a fault sends nothing at all.
        return Fail(ExitBadArguments, options.PlayFile + ": " + error.Message());
    }
    playback = kzmv::PlaybackOf(motion);
    if (options.Passes) playback.Passes = *options.Passes;
    if (options.Speed) playback.Speed = *options.Speed;
    return ExitDone;
}

int Record(kzmv507::FigureClient& figure, const kzmv::TMotorOptions& options) {
    const std::optional<kzmv507::MotorState> start = figure.GetMotorState();
    if (!start) return Fail(StateExit(figure), figure.ErrorText() + ": there is nothing to record");
    // The file is made now, so that a path that cannot be written fails before the recording.
    const bool existed = std::filesystem::exists(options.RecordFile);
    errno = 0;
    std::ofstream out(options.RecordFile, std::ios::app);
    if (!out) return Fail(ExitBadArguments, "cannot write " + options.RecordFile + ": " + std::strerror(errno));
    kzmv::StopOnSignals(stopRequested);
    std::cerr << "kzmv507-motor: recording what window " << kzmv507::WindowIdText(figure.Window())
              << " receives; Ctrl-C ends" << std::endl;
    const kzmv::TRecordOutcome outcome =
        kzmv::RecordMotion(figure, *start, std::chrono::milliseconds(10), stopRequested);
    out.close();
    if (outcome.Motion.Keys.empty()) {
        if (!existed) std::filesystem::remove(options.RecordFile);
        std::cerr << "kzmv507-motor: no setting changed: " << options.RecordFile << " not written\n";
    } else {
        out.open(options.RecordFile, std::ios::trunc);
        out << kzmv::FormatMotion(outcome.Motion, {" recorded by kzmv507-motor --record from window " +
                                                       kzmv507::WindowIdText(figure.Window()),
                                                   " time_ms  motor setting ..."});
        out.close();
        if (!out) return Fail(ExitBadArguments, "cannot write " + options.RecordFile + ": " + std::strerror(errno));
        std::cerr << "kzmv507-motor: " << outcome.Motion.Keys.size() << " keys over " << outcome.Motion.PassLengthMs()
                  << " ms written to " << options.RecordFile << "\n";
        if (outcome.ClampedSettings > 0 && !options.Quiet)
            std::cerr << "kzmv507-motor: " << outcome.ClampedSettings
                      << " settings outside 0..255 were kept at 0 or 255\n";
    }
    if (outcome.WindowGone) return Fail(ExitNoWindow, figure.ErrorText() + ": recording ended");
    return ExitDone;
}

// Sends what was asked to the window chosen, and waits and reads as asked.
int Run(const kzmv::TMotorOptions& options) {
    kzmv::TMotion motion;
    kzmv::TPlayback playback;
    const bool playing = !options.PlayFile.empty();
    if (playing)
        if (const int code = ReadPlay(options, motion, playback); code != ExitDone) return code;
    for (const kzmv::TMotorSetting& pair : options.Pairs) WarnIfOutOfRange(options, pair.Motor, pair.Setting, "");

    kzmv507::FigureClient figure(options.Display);
    if (!figure.Connected())
        return Fail(ExitNoDisplay,
                    "cannot open the X display" +
                        (options.Display.empty() ? std::string(" (is DISPLAY set?)") : " '" + options.Display + "'"));
    if (options.ListWindows) return ListWindows(figure);
    if (const int chosen = ChooseWindow(figure, options); chosen != ExitDone) return chosen;
    if (!options.RecordFile.empty()) return Record(figure, options);

    std::optional<kzmv507::MotorState> before;
    if (options.Sync && !(before = figure.GetMotorState()))
        return Fail(ExitNotHandled, figure.ErrorText() + ": --sync cannot tell when it has handled the commands");
    std::uint32_t sent = 0;
    if (options.FromInput) {
        if (const int code = SendInput(figure, options, sent); code != ExitDone) return code;
    } else if (playing) {
        kzmv::StopOnSignals(stopRequested);
        const kzmv::TPlayOutcome outcome = kzmv::PlayMotion(figure, motion, playback, stopRequested);
        sent = static_cast<std::uint32_t>(outcome.Commands);
        if (outcome.WindowGone) return Fail(ExitNoWindow, figure.ErrorText());
        if (outcome.LateSteps > 0 && !options.Quiet)
            std::cerr << "kzmv507-motor: fell behind: " << outcome.LateSteps << " steps were merged into later ones\n";
        if (outcome.Stopped) {
            // What was sent reaches the window; the rest of the motion is not sent.
            if (options.OnStop == kzmv::TOnStop::StartUp) SendStartUpPose(figure);
            figure.Sync();
            std::cerr << "kzmv507-motor: stopped after " << outcome.Commands << " commands\n";
            return ExitStopped;
        }
    } else {
        for (const kzmv::TMotorSetting& pair : options.Pairs) {
            if (!figure.SendMotorCommand(pair.Motor, pair.Setting)) return Fail(ExitNoWindow, figure.ErrorText());
            ++sent;
        }
    }
    // Every command has reached the server and the window still existed for each one.
    if (!figure.Sync()) return Fail(ExitNoWindow, figure.ErrorText());
    if (options.Sync &&
        !figure.WaitUntilHandled(before->Handled + sent,
                                 std::chrono::milliseconds(static_cast<long long>(options.SyncSeconds * 1000)))) {
        const bool gone = figure.LastError() == kzmv507::ClientError::WindowGone;
        return Fail(gone ? ExitNoWindow : ExitNotHandled, figure.ErrorText());
    }
    if (options.Get) {
        const std::optional<kzmv507::MotorState> state = figure.GetMotorState();
        if (!state) return Fail(StateExit(figure), figure.ErrorText());
        PrintState(figure, *state);
    }
    return ExitDone;
}

}  // namespace

int main(int argc, char** argv) try {
    // Untied from C stdio, the input buffer tells how many lines wait, and waiting lines go
    // out to the display together instead of one write per command.
    std::ios::sync_with_stdio(false);
    const kzmv::TMotorParse parsed = kzmv::ParseMotorOptions(argc, argv);
    if (!parsed.Error.empty()) return BadUse(parsed.Error);
    if (parsed.Options.Help) {
        std::cout << kzmv::MotorUsage;
        return ExitDone;
    }
    if (parsed.Options.List) {
        std::cout << kzmv::FormatMotorMapText();
        return ExitDone;
    }
    return Run(parsed.Options);
} catch (const std::bad_alloc&) {
    // A motion too large for the memory there is is bad input, like any other that cannot be read.
    return Fail(ExitBadArguments, "out of memory");
} catch (const std::exception& error) {
    return Fail(ExitBadArguments, error.what());
}
