// kzmv507-motor: sends motor commands to the running figure window and reads what it received.
//
//   kzmv507-motor 2 200 11 0        motor 2 to 200, then motor 11 to 0
//   kzmv507-motor -                 pairs read line by line from standard input
//   kzmv507-motor --list            what each motor does
//   kzmv507-motor --get             the settings the window last received
//   kzmv507-motor --play wave.motion   a motion in real time
//   kzmv507-motor --record my.motion   what other programs send, as a motion, until Ctrl-C
//
// Exit codes: 0 done, 2 bad arguments or input, 3 no display, 4 no figure window (none, more
// than one without --window, or gone), 5 --sync timed out, 6 the window publishes no motor
// state (--get, --record), 130 a motion stopped by Ctrl-C.
#include <getopt.h>
#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "client/kzmv507_client.h"
#include "client/motion_playing.h"
#include "client/motion_recording.h"
#include "figure_window/motor_channel/motor_map.h"
#include "motion_files/motion_format.h"
#include "motion_files/motion_schedule.h"
#include "motion_files/motor_command_text.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitBadArguments = 2;
constexpr int ExitNoDisplay = 3;
constexpr int ExitNoWindow = 4;
constexpr int ExitNotHandled = 5;
constexpr int ExitNoState = 6;
constexpr int ExitStopped = 130;  // as a shell reports a program ended by Ctrl-C

const char* const Usage =
    "Usage: kzmv507-motor [options] MOTOR SETTING [MOTOR SETTING ...]\n"
    "       kzmv507-motor [options] -\n"
    "       kzmv507-motor [options] --play FILE [--loop N|forever] [--speed X]\n"
    "       kzmv507-motor [options] --record FILE\n"
    "       kzmv507-motor --list | --list-windows | --get\n"
    "Sends motor commands (motor 0..25, setting 0..255, 127 the centre) to the figure window.\n"
    "With '-', reads \"MOTOR SETTING\" pairs (one or more a line, lines of at most 4096 bytes) from\n"
    "standard input and sends each line as it comes; blank lines and text after '#' are skipped.\n"
    "Numbers may be written in decimal or as 0x hexadecimal. Motors outside 0..25 or without a\n"
    "channel and settings outside 0..255 are sent (the window defines what they do) with a warning.\n"
    "  --wait SECONDS          wait up to SECONDS for the figure window to appear (default 0)\n"
#ifdef _WIN32
    "  --window ID             send to this window handle (decimal or 0x hexadecimal); needed\n"
    "                          when several figure windows are open\n"
    "  --display NAME          ignored: every program on the desktop reaches the window\n"
#else
    "  --window ID             send to this X window id (decimal or 0x hexadecimal); needed when\n"
    "                          several figure windows are open\n"
    "  --display NAME          the X display (default: $DISPLAY)\n"
#endif
    "  --sync                  after sending, wait until the window has handled every command\n"
    "  --sync-timeout SECONDS  how long --sync waits (default 10)\n"
    "  --play FILE             play a motion file in real time (Ctrl-C stops it)\n"
    "  --loop N                play it N times (1..1000000) or 'forever' instead of its own loop\n"
    "  --speed X               play it X times as fast (0.001..1000, e.g. 0.5 or 2)\n"
    "  --record FILE           follow what the window receives from other programs and write it\n"
    "                          to FILE as a motion when Ctrl-C ends the recording\n"
    "  --get                   print the settings the window last received and the number of\n"
    "                          motor messages it handled, as lines this program reads back with '-'\n"
    "  --list                  print what each motor does\n"
    "  --list-windows          print the figure windows on the display\n"
    "  --quiet                 no warnings\n"
    "  -h, --help              show this text\n"
    "Exit codes: 0 done, 2 bad arguments or input, 3 no display, 4 no figure window (none, several\n"
    "without --window, or gone), 5 --sync timed out, 6 the window publishes no motor state (--get,\n"
    "--record), 130 a motion stopped by Ctrl-C.\n";

struct Options {
    double waitSeconds = 0;
    double syncSeconds = 10;
    std::string display;
    std::string playFile, recordFile;
    std::optional<int> passes;
    std::optional<kzmv::TSpeed> speed;
    unsigned long windowId = 0;
    bool sync = false, get = false, list = false, listWindows = false, quiet = false;
};

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Set by SIGINT and SIGTERM while a motion plays or records.
volatile std::sig_atomic_t stopRequested = 0;
extern "C" void RequestStop(int) { stopRequested = 1; }

// Without SA_RESTART, so that the signal also ends the wait that is under way. Windows' C
// library turns Ctrl-C into SIGINT, handled on a thread of its own; the waits there are short.
void StopOnSignals() {
#ifdef _WIN32
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
#else
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

bool ParsePasses(const std::string& text, int& passes) {
    if (text == "forever") return passes = kzmv::PlayForever, true;
    std::int32_t n = 0;
    if (!kzmv::ParseWholeNumber(text, n) || n < 1 || n > kzmv::MostPasses) return false;
    passes = n;
    return true;
}

bool ParseInt32(std::string_view text, std::int32_t& value) { return kzmv::ParseWholeNumber(text, value); }

bool ParseWindowId(const std::string& text, unsigned long& id) {
    const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(begin, end, id, hex ? 16 : 10);
    return error == std::errc() && rest == end && begin != end;
}

bool ParseSeconds(const char* text, double& seconds) {
    std::istringstream in(text);
    return (in >> seconds) && in.eof() && seconds >= 0;
}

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
void WarnIfOutOfRange(const Options& options, std::int32_t motor, std::int32_t setting, const std::string& where) {
    if (options.quiet) return;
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
int ChooseWindow(kzmv507::FigureClient& figure, const Options& options) {
    if (options.windowId != 0) {
        if (!figure.UseWindow(options.windowId)) return Fail(ExitNoWindow, figure.ErrorText());
        if (!figure.IsFigureWindow() && !options.quiet)
            std::cerr << "kzmv507-motor: window " << kzmv507::WindowIdText(options.windowId)
                      << " is not a figure window (class " << kzmv507::FigureWindowClass << "): sending anyway\n";
        return ExitDone;
    }
    if (!figure.FindWindow(std::chrono::milliseconds(static_cast<long long>(options.waitSeconds * 1000))))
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
int SendInput(kzmv507::FigureClient& figure, const Options& options, std::uint32_t& sent) {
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

// Reads the motion and how to play it; the exit code, and the playback in `playback`.
int ReadPlay(const Options& options, kzmv::TMotion& motion, kzmv::TPlayback& playback) {
    try {
        motion = kzmv::ReadMotionFile(options.playFile);
    } catch (const kzmv::Exception& error) {
        // A motion with a fault sends nothing at all.
        return Fail(ExitBadArguments, options.playFile + ": " + error.Message());
    }
    playback = kzmv::PlaybackOf(motion);
    if (options.passes) playback.Passes = *options.passes;
    if (options.speed) playback.Speed = *options.speed;
    return ExitDone;
}

int Record(kzmv507::FigureClient& figure, const Options& options) {
    const std::optional<kzmv507::MotorState> start = figure.GetMotorState();
    if (!start) return Fail(StateExit(figure), figure.ErrorText() + ": there is nothing to record");
    // The file is made now, so that a path that cannot be written fails before the recording.
    const bool existed = std::filesystem::exists(options.recordFile);
    errno = 0;
    std::ofstream out(options.recordFile, std::ios::app);
    if (!out) return Fail(ExitBadArguments, "cannot write " + options.recordFile + ": " + std::strerror(errno));
    StopOnSignals();
    std::cerr << "kzmv507-motor: recording what window " << kzmv507::WindowIdText(figure.Window())
              << " receives; Ctrl-C ends" << std::endl;
    const kzmv::TRecordOutcome outcome =
        kzmv::RecordMotion(figure, *start, std::chrono::milliseconds(10), stopRequested);
    out.close();
    if (outcome.Motion.Keys.empty()) {
        if (!existed) std::filesystem::remove(options.recordFile);
        std::cerr << "kzmv507-motor: no setting changed: " << options.recordFile << " not written\n";
    } else {
        out.open(options.recordFile, std::ios::trunc);
        out << kzmv::FormatMotion(outcome.Motion, {" recorded by kzmv507-motor --record from window " +
                                                       kzmv507::WindowIdText(figure.Window()),
                                                   " time_ms  motor setting ..."});
        out.close();
        if (!out) return Fail(ExitBadArguments, "cannot write " + options.recordFile + ": " + std::strerror(errno));
        std::cerr << "kzmv507-motor: " << outcome.Motion.Keys.size() << " keys over " << outcome.Motion.PassLengthMs()
                  << " ms written to " << options.recordFile << "\n";
        if (outcome.ClampedSettings > 0 && !options.quiet)
            std::cerr << "kzmv507-motor: " << outcome.ClampedSettings
                      << " settings outside 0..255 were kept at 0 or 255\n";
    }
    if (outcome.WindowGone) return Fail(ExitNoWindow, figure.ErrorText() + ": recording ended");
    return ExitDone;
}

}  // namespace

int main(int argc, char** argv) try {
    // Untied from C stdio, the input buffer tells how many lines wait, and waiting lines go
    // out to the display together instead of one write per command.
    std::ios::sync_with_stdio(false);
    Options options;
    enum {
        WaitOption = 1000,
        WindowOption,
        DisplayOption,
        SyncOption,
        SyncTimeoutOption,
        GetOption,
        ListOption,
        ListWindowsOption,
        QuietOption,
        PlayOption,
        LoopOption,
        SpeedOption,
        RecordOption
    };
    const option longOptions[] = {{"wait", required_argument, nullptr, WaitOption},
                                  {"window", required_argument, nullptr, WindowOption},
                                  {"display", required_argument, nullptr, DisplayOption},
                                  {"sync", no_argument, nullptr, SyncOption},
                                  {"sync-timeout", required_argument, nullptr, SyncTimeoutOption},
                                  {"get", no_argument, nullptr, GetOption},
                                  {"list", no_argument, nullptr, ListOption},
                                  {"list-windows", no_argument, nullptr, ListWindowsOption},
                                  {"quiet", no_argument, nullptr, QuietOption},
                                  {"play", required_argument, nullptr, PlayOption},
                                  {"loop", required_argument, nullptr, LoopOption},
                                  {"speed", required_argument, nullptr, SpeedOption},
                                  {"record", required_argument, nullptr, RecordOption},
                                  {"help", no_argument, nullptr, 'h'},
                                  {nullptr, 0, nullptr, 0}};
    // The pairs start at the first number or "-" that is not an option's value, so that a
    // negative motor number ("-1") is taken as an argument, not as an option.
    int firstPair = 1;
    for (std::int32_t number = 0; firstPair < argc; ++firstPair) {
        const std::string arg = argv[firstPair];
        if (arg == "-" || arg == "--" || ParseInt32(arg, number)) break;
        if (arg == "--wait" || arg == "--window" || arg == "--display" || arg == "--sync-timeout" || arg == "--play" ||
            arg == "--loop" || arg == "--speed" || arg == "--record")
            ++firstPair;
    }
    if (firstPair < argc && std::string(argv[firstPair]) == "--") ++firstPair;
    const int optionCount = std::min(firstPair, argc);
    opterr = 0;
    for (int c; (c = getopt_long(optionCount, argv, "+:h", longOptions, nullptr)) != -1;) {
        switch (c) {
            case WaitOption:
                if (!ParseSeconds(optarg, options.waitSeconds))
                    return BadUse(std::string("--wait wants a number of seconds, not '") + optarg + "'");
                break;
            case SyncTimeoutOption:
                if (!ParseSeconds(optarg, options.syncSeconds))
                    return BadUse(std::string("--sync-timeout wants a number of seconds, not '") + optarg + "'");
                break;
            case WindowOption:
                if (!ParseWindowId(optarg, options.windowId) || options.windowId == 0)
                    return BadUse(std::string("--window wants a window id, not '") + optarg + "'");
                break;
            case DisplayOption: options.display = optarg; break;
            case SyncOption: options.sync = true; break;
            case GetOption: options.get = true; break;
            case ListOption: options.list = true; break;
            case ListWindowsOption: options.listWindows = true; break;
            case QuietOption: options.quiet = true; break;
            case PlayOption: options.playFile = optarg; break;
            case RecordOption: options.recordFile = optarg; break;
            case LoopOption: {
                int passes = 1;
                if (!ParsePasses(optarg, passes))
                    return BadUse(std::string("--loop wants a number of passes from 1 to 1000000 or 'forever', not '") +
                                  optarg + "'");
                options.passes = passes;
                break;
            }
            case SpeedOption: {
                kzmv::TSpeed speed;
                if (!kzmv::ParseSpeed(optarg, speed))
                    return BadUse(std::string("--speed wants a factor from 0.001 to 1000, not '") + optarg + "'");
                options.speed = speed;
                break;
            }
            case 'h': std::cout << Usage; return ExitDone;
            case ':': return BadUse(std::string(argv[optind - 1]) + " wants a value");
            default: return BadUse("unknown option '" + std::string(argv[optind - 1]) + "'");
        }
    }
    if (optind < optionCount) return BadUse("unexpected argument '" + std::string(argv[optind]) + "'");
    const std::vector<std::string> rest(argv + optionCount, argv + argc);
    if (options.list) {
        if (!rest.empty()) return BadUse("--list takes no pairs");
        std::cout << kzmv::FormatMotorMapText();
        return ExitDone;
    }
    const bool playing = !options.playFile.empty(), recording = !options.recordFile.empty();
    if ((playing || recording) && !rest.empty())
        return BadUse(std::string(playing ? "--play" : "--record") + " takes no pairs");
    if (playing && recording) return BadUse("--play and --record go one at a time");
    if ((options.passes || options.speed) && !playing) return BadUse("--loop and --speed go with --play");
    kzmv::TMotion motion;
    kzmv::TPlayback playback;
    if (playing)
        if (const int code = ReadPlay(options, motion, playback); code != ExitDone) return code;
    const bool fromInput = rest.size() == 1 && rest[0] == "-";
    Pairs pairs;
    if (!fromInput) {
        const bool pairsWanted = !options.get && !options.listWindows && !playing && !recording;
        if ((rest.empty() && pairsWanted) || rest.size() % 2 != 0)
            return BadUse("expected pairs of MOTOR SETTING, or '-'");
        for (std::size_t i = 0; i < rest.size(); i += 2) {
            std::int32_t motor = 0, setting = 0;
            if (!ParseInt32(rest[i], motor) || !ParseInt32(rest[i + 1], setting))
                return BadUse("not a pair of whole numbers: '" + rest[i] + " " + rest[i + 1] + "'");
            WarnIfOutOfRange(options, motor, setting, "");
            pairs.emplace_back(motor, setting);
        }
    }

    kzmv507::FigureClient figure(options.display);
    if (!figure.Connected())
        return Fail(ExitNoDisplay,
                    "cannot open the X display" +
                        (options.display.empty() ? std::string(" (is DISPLAY set?)") : " '" + options.display + "'"));
    if (options.listWindows) return ListWindows(figure);
    if (const int chosen = ChooseWindow(figure, options); chosen != ExitDone) return chosen;
    if (recording) return Record(figure, options);

    std::optional<kzmv507::MotorState> before;
    if (options.sync && !(before = figure.GetMotorState()))
        return Fail(ExitNotHandled, figure.ErrorText() + ": --sync cannot tell when it has handled the commands");
    std::uint32_t sent = 0;
    if (fromInput) {
        if (const int code = SendInput(figure, options, sent); code != ExitDone) return code;
    } else if (playing) {
        StopOnSignals();
        const kzmv::TPlayOutcome outcome = kzmv::PlayMotion(figure, motion, playback, stopRequested);
        sent = static_cast<std::uint32_t>(outcome.Commands);
        if (outcome.WindowGone) return Fail(ExitNoWindow, figure.ErrorText());
        if (outcome.LateSteps > 0 && !options.quiet)
            std::cerr << "kzmv507-motor: fell behind: " << outcome.LateSteps << " steps were merged into later ones\n";
        if (outcome.Stopped) {
            // What was sent reaches the window; the rest of the motion is not sent.
            figure.Sync();
            std::cerr << "kzmv507-motor: stopped after " << outcome.Commands << " commands\n";
            return ExitStopped;
        }
    } else {
        for (const auto& [motor, setting] : pairs) {
            if (!figure.SendMotorCommand(motor, setting)) return Fail(ExitNoWindow, figure.ErrorText());
            ++sent;
        }
    }
    // Every command has reached the server and the window still existed for each one.
    if (!figure.Sync()) return Fail(ExitNoWindow, figure.ErrorText());
    if (options.sync &&
        !figure.WaitUntilHandled(before->Handled + sent,
                                 std::chrono::milliseconds(static_cast<long long>(options.syncSeconds * 1000)))) {
        const bool gone = figure.LastError() == kzmv507::ClientError::WindowGone;
        return Fail(gone ? ExitNoWindow : ExitNotHandled, figure.ErrorText());
    }
    if (options.get) {
        const std::optional<kzmv507::MotorState> state = figure.GetMotorState();
        if (!state) return Fail(StateExit(figure), figure.ErrorText());
        PrintState(figure, *state);
    }
    return ExitDone;
} catch (const std::bad_alloc&) {
    // A motion too large for the memory there is is bad input, like any other that cannot be read.
    return Fail(ExitBadArguments, "out of memory");
} catch (const std::exception& error) {
    return Fail(ExitBadArguments, error.what());
}
