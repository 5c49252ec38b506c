#include "tests/support/running_figure.h"

// Qt before Xlib: Xlib defines macros (Status, CursorShape) that Qt headers use as names.
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "client/kzmv507_client.h"

namespace kzmv::e2e {

bool SavePng(const TScreenshot& shot, const std::filesystem::path& file) {
    QImage image(shot.width, shot.height, QImage::Format_RGB32);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const TRgb c = shot.At(x, y);
            image.setPixel(x, y, qRgb(c.r, c.g, c.b));
        }
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    return image.save(QString::fromStdString(file.string()), "PNG");
}

std::filesystem::path ArtefactPath(const std::string& name) { return std::filesystem::path(KZMV_E2E_ARTEFACTS) / name; }

struct TRunningFigure::TX {
    Display* display = nullptr;
    kzmv507::FigureClient client;
    ~TX() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

namespace {

std::filesystem::path MakeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kzmv507-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// Reads a text property of the window; empty when it is not set.
std::string ReadTextProperty(Display* display, Window window, Atom property) {
    XTextProperty text{};
    if (XGetTextProperty(display, window, &text, property) == 0 || text.value == nullptr) return {};
    std::string value(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
    return value;
}

// The window's pixels (its children's included, as on screen); empty when it cannot be read.
TScreenshot Grab(Display* display, Window window) {
    TScreenshot shot;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return shot;
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.reserve(std::size_t(shot.width) * std::size_t(shot.height));
    // A TrueColor visual: each channel at the bits of its mask.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
        return std::uint8_t((pixel >> shift) & mask);
    };
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            shot.pixels.push_back(
                {channel(pixel, image->red_mask), channel(pixel, image->green_mask), channel(pixel, image->blue_mask)});
        }
    XDestroyImage(image);
    return shot;
}

}  // namespace

TRunningFigure::TRunningFigure(const std::filesystem::path& executable, std::chrono::milliseconds startWait)
    : x_(std::make_unique<TX>()) {
    const auto deadline = std::chrono::steady_clock::now() + startWait;
    x_->display = XOpenDisplay(nullptr);
    if (x_->display == nullptr || !x_->client.Connected()) {
        startProblem_ = "no X display (is DISPLAY set?)";
        return;
    }
    // A window that closes or unmaps while it is read must fail the read, not end the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    workingFolder_ = MakeTemporaryFolder();
    if (workingFolder_.empty()) {
        startProblem_ = "cannot make a temporary folder";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // The program must find its bitmaps beside itself, not in the folder it starts from.
        if (chdir(workingFolder_.c_str()) != 0) _exit(126);
        setenv("LC_ALL", "C", 1);
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid_ < 0) {
        startProblem_ = "cannot start " + executable.string();
        return;
    }
    const auto remaining = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    // The toolkit may replace the window it made first (class and all) before it maps one,
    // so the search runs again until a found window shows its view and panels drawn: the view's
    // bottom-left corner blue, the right panel and the bottom strip grey. The view is a window
    // of its own, drawn apart from the panels: either may show first.
    bool found = false;
    for (;;) {
        if (x_->client.FindWindow(std::max(remaining(), std::chrono::milliseconds(0)))) {
            found = true;
            const TScreenshot shot = Grab(x_->display, x_->client.Window());
            if (shot.width > 10 && shot.height > 60 && IsBackgroundBlue(shot.At(5, shot.height - 50)) &&
                IsPanelGrey(shot.At(shot.width - 5, shot.height / 2)) && IsPanelGrey(shot.At(5, shot.height - 5))) {
                window_ = x_->client.Window();
                return;
            }
        }
        if (remaining().count() <= 0 || !StillRunning()) break;
        std::this_thread::sleep_for(20ms);
    }
    startProblem_ = found ? "the window was not drawn in time" : "no window of class TFormKZMV507 appeared";
}

TRunningFigure::~TRunningFigure() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    std::error_code ignored;
    if (!workingFolder_.empty()) std::filesystem::remove_all(workingFolder_, ignored);
}

bool TRunningFigure::StillRunning() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
}

TScreenshot TRunningFigure::Shot() { return window_ == 0 ? TScreenshot{} : Grab(x_->display, window_); }

std::string TRunningFigure::Caption() {
    if (window_ == 0) return {};
    const std::string wide = ReadTextProperty(x_->display, window_, XInternAtom(x_->display, "_NET_WM_NAME", False));
    return wide.empty() ? ReadTextProperty(x_->display, window_, XA_WM_NAME) : wide;
}

int TRunningFigure::OtherShownWindows() {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x_->display, DefaultRootWindow(x_->display), &root, &parent, &children, &count) == 0) return 0;
    int shown = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (children[i] != window_ && XGetWindowAttributes(x_->display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.width > 3 && attributes.height > 3) {
            ++shown;
        }
    }
    if (children != nullptr) XFree(children);
    return shown;
}

bool TRunningFigure::SendMotorCommands(const std::vector<std::pair<std::int32_t, std::int32_t>>& commands) {
    bool sent = window_ != 0;
    for (const auto& [motor, setting] : commands) sent = x_->client.SendMotorCommand(motor, setting) && sent;
    x_->client.Flush();
    return sent;
}

TPollResult TRunningFigure::PollShots(const std::function<bool(const TScreenshot&)>& accept,
                                      std::chrono::milliseconds deadline) {
    return e2e::PollShots([this] { return Shot(); }, accept, deadline, 15ms);
}

}  // namespace kzmv::e2e
