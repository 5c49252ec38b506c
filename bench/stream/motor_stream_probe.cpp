// motor_stream_probe: the eyes of bench/motor_stream.sh. It reads the figure window's pixels
// and caption from outside, as a person would see them, and sends the few commands of a
// reference pose through the client library.
//
//   motor_stream_probe reference OUT.ppm MOTOR SETTING ...
//       waits for the window, sends the pairs, waits until the picture has changed and then
//       stays the same for half a second, and writes it as a binary PPM
//   motor_stream_probe still OUT.ppm
//       waits for the window, then until its picture has stayed the same for a second, and
//       writes that picture as a binary PPM
//   motor_stream_probe await REF.ppm SINCE_NS TIMEOUT_S
//       takes screenshots until one equals REF.ppm; prints the milliseconds from SINCE_NS
//       (CLOCK_REALTIME nanoseconds, as `date +%s%N` gives) to that screenshot. On timeout
//       writes the last one beside REF as REF.last.ppm and exits 1
//   motor_stream_probe send FILE [PER_SECOND]
//       reads all "MOTOR SETTING" lines of FILE first, then sends them through the client
//       library as fast as it can, or PER_SECOND commands a second (in batches of 100 on the
//       monotonic clock); prints the milliseconds the sending took
//   motor_stream_probe captions SECONDS
//       prints every new caption of the window with the milliseconds since the start
//   motor_stream_probe sink COUNT TIMEOUT_S
//       the yardstick: a bare Xlib window of the figure window's class that only counts the
//       motor messages it receives; once COUNT have arrived, prints the milliseconds from the
//       first to the last. On timeout prints how many arrived and exits 1
//
// Exit codes: 0 done, 1 no match in time, 2 bad arguments, 3 no display, 4 no window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/kzmv507_client.h"
#include "protocol/kzmv507_protocol.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    bool operator==(const Picture&) const = default;
};

// The window's pixels; empty when it cannot be read (not mapped, gone).
Picture Grab(Display* display, Window window) {
    Picture picture;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return picture;
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.rgb.reserve(std::size_t(picture.width) * std::size_t(picture.height) * 3);
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
        return std::uint8_t((pixel >> shift) & mask);
    };
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.rgb.push_back(channel(pixel, image->red_mask));
            picture.rgb.push_back(channel(pixel, image->green_mask));
            picture.rgb.push_back(channel(pixel, image->blue_mask));
        }
    XDestroyImage(image);
    return picture;
}

bool WritePpm(const std::string& file, const Picture& picture) {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
    return bool(out);
}

bool ReadPpm(const std::string& file, Picture& picture) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maximum = 0;
    if (!(in >> magic >> picture.width >> picture.height >> maximum) || magic != "P6" || maximum != 255) return false;
    in.get();  // the one white-space character before the pixels
    picture.rgb.assign(std::size_t(picture.width) * std::size_t(picture.height) * 3, 0);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
    return bool(in);
}

std::string Caption(Display* display, Window window) {
    XTextProperty text{};
    const Atom wide = XInternAtom(display, "_NET_WM_NAME", False);
    if (XGetTextProperty(display, window, &text, wide) == 0 &&
        XGetTextProperty(display, window, &text, XA_WM_NAME) == 0)
        return {};
    std::string value(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
    return value;
}

long long MillisecondsSince(long long sinceNs) {
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return (now - sinceNs) / 1000000;
}

// Takes screenshots until the picture has stayed the same for `stillFor` and differs from
// `unlike` (when given); none when `timeout` passes first.
std::optional<Picture> AwaitSettled(Display* display, Window window, const Picture* unlike, Clock::duration stillFor,
                                    Clock::duration timeout) {
    Picture last = Grab(display, window);
    auto stableSince = Clock::now();
    for (const auto end = Clock::now() + timeout; Clock::now() < end; std::this_thread::sleep_for(20ms)) {
        Picture now = Grab(display, window);
        if (now != last) {
            last = std::move(now);
            stableSince = Clock::now();
        } else if ((unlike == nullptr || last != *unlike) && Clock::now() - stableSince > stillFor) {
            return last;
        }
    }
    return std::nullopt;
}

int Reference(kzmv507::FigureClient& client, Display* display, const std::string& out,
              const std::vector<std::int32_t>& pairs) {
    const Window window = client.Window();
    std::this_thread::sleep_for(500ms);  // the first frames
    const Picture start = Grab(display, window);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) client.SendMotorCommand(pairs[i], pairs[i + 1]);
    client.Flush();
    if (const auto settled = AwaitSettled(display, window, &start, 500ms, 10s)) return WritePpm(out, *settled) ? 0 : 2;
    std::cerr << "motor_stream_probe: the reference pose did not settle\n";
    return 1;
}

int Still(Display* display, Window window, const std::string& out) {
    if (const auto settled = AwaitSettled(display, window, nullptr, 1s, 15s)) return WritePpm(out, *settled) ? 0 : 2;
    std::cerr << "motor_stream_probe: the picture did not settle\n";
    return 1;
}

int Await(Display* display, Window window, const std::string& referenceFile, long long sinceNs, double timeout) {
    Picture reference;
    if (!ReadPpm(referenceFile, reference)) {
        std::cerr << "motor_stream_probe: cannot read " << referenceFile << "\n";
        return 2;
    }
    Picture now;
    const auto end = Clock::now() + std::chrono::duration<double>(timeout);
    do {
        now = Grab(display, window);
        if (now == reference) {
            std::cout << MillisecondsSince(sinceNs) << "\n";
            return 0;
        }
        std::this_thread::sleep_for(2ms);
    } while (Clock::now() < end);
    WritePpm(referenceFile + ".last.ppm", now);
    std::cerr << "motor_stream_probe: the window never showed the reference pose\n";
    return 1;
}

int Send(kzmv507::FigureClient& client, const std::string& file, double perSecond) {
    std::ifstream in(file);
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::int32_t motor = 0, setting = 0; in >> motor >> setting;) pairs.emplace_back(motor, setting);
    if (!in.eof()) {
        std::cerr << "motor_stream_probe: " << file << " is not a list of MOTOR SETTING lines\n";
        return 2;
    }
    constexpr std::size_t batch = 100;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (perSecond > 0 && i % batch == 0) {
            client.Flush();
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(double(i) / perSecond)));
        }
        client.SendMotorCommand(pairs[i].first, pairs[i].second);
    }
    client.Flush();
    std::cout << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() << "\n";
    return 0;
}

int Captions(Display* display, Window window, double seconds) {
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    std::string last;
    for (; Clock::now() < end; std::this_thread::sleep_for(50ms)) {
        const std::string caption = Caption(display, window);
        if (caption == last) continue;
        last = caption;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        std::cout << ms << " ms: " << caption << std::endl;
    }
    return 0;
}

int Sink(long long count, double timeout) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "motor_stream_probe: no X display\n";
        return 3;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
    std::string instance = "motor_stream_sink", windowClass = kzmv507::FigureWindowClass;
    XClassHint hint{instance.data(), windowClass.data()};
    XSetClassHint(display, window, &hint);
    XMapWindow(display, window);
    XFlush(display);
    const Atom messageType = XInternAtom(display, kzmv507::WindowMessageAtom, False);
    long long received = 0;
    Clock::time_point first, last;
    const auto end = Clock::now() + std::chrono::duration<double>(timeout);
    while (received < count && Clock::now() < end) {
        if (XPending(display) == 0) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == messageType &&
            event.xclient.format == kzmv507::WindowMessageFormat) {
            last = Clock::now();
            if (received++ == 0) first = last;
        }
    }
    XCloseDisplay(display);
    if (received < count) {
        std::cout << received << "\n";
        return 1;
    }
    std::cout << std::chrono::duration_cast<std::chrono::milliseconds>(last - first).count() << "\n";
    return 0;
}

int BadArguments() {
    std::cerr << "usage: motor_stream_probe reference OUT.ppm MOTOR SETTING ... | still OUT.ppm"
                 " | await REF.ppm SINCE_NS TIMEOUT_S"
                 " | send FILE [PER_SECOND] | captions SECONDS | sink COUNT TIMEOUT_S\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return BadArguments();
    const std::string& mode = args[0];
    const bool valid = (mode == "reference" && args.size() >= 4 && args.size() % 2 == 0) ||
                       (mode == "still" && args.size() == 2) || (mode == "await" && args.size() == 4) ||
                       (mode == "send" && (args.size() == 2 || args.size() == 3)) ||
                       (mode == "captions" && args.size() == 2) || (mode == "sink" && args.size() == 3);
    if (!valid) return BadArguments();
    if (mode == "sink") {
        try {
            return Sink(std::stoll(args[1]), std::stod(args[2]));
        } catch (const std::logic_error&) {  // a number that std::sto* cannot read
            return BadArguments();
        }
    }

    kzmv507::FigureClient client;
    Display* display = XOpenDisplay(nullptr);
    if (!client.Connected() || display == nullptr) {
        std::cerr << "motor_stream_probe: no X display\n";
        return 3;
    }
    // The client's handler ignores X errors of a window that goes away while it is read. The
    // toolkit may replace the first window it made before it shows one: search until the
    // window found can be read.
    bool shown = false;
    for (const auto end = Clock::now() + 15s; !shown && Clock::now() < end; std::this_thread::sleep_for(20ms))
        shown = client.FindWindow(15s) && !Grab(display, client.Window()).rgb.empty();
    if (!shown) {
        std::cerr << "motor_stream_probe: no figure window\n";
        return 4;
    }
    int result = 2;
    try {
        if (mode == "reference") {
            std::vector<std::int32_t> pairs;
            for (std::size_t i = 2; i < args.size(); ++i) pairs.push_back(std::stoi(args[i]));
            result = Reference(client, display, args[1], pairs);
        } else if (mode == "still") {
            result = Still(display, client.Window(), args[1]);
        } else if (mode == "await") {
            result = Await(display, client.Window(), args[1], std::stoll(args[2]), std::stod(args[3]));
        } else if (mode == "send") {
            result = Send(client, args[1], args.size() == 3 ? std::stod(args[2]) : 0);
        } else {
            result = Captions(display, client.Window(), std::stod(args[1]));
        }
    } catch (const std::logic_error&) {  // a number that std::sto* cannot read
        result = BadArguments();
    }
    XCloseDisplay(display);
    return result;
}
