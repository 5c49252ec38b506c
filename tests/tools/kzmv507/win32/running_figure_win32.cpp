/*
 * Runs helper programs with their standard output captured, and runs the figure program as a child
 * process whose window the tests read. TRunningFigure's constructor starts the program, then waits
 * for a visible window of its class whose first frame is drawn; window_ is kept only then, so
 * Ready() means a usable window. Shot, Caption and PollShots all go through window_: Shot copies
 * the client area from the screen, and PollShots repeats Shot every 50 ms. The destructor asks the
 * window to close before it falls back to ending the process.
 */
#include "tests/tools/kzmv507/win32/running_figure_win32.h"

#include <algorithm>
#include <thread>

namespace kzmv::e2e {

namespace {

// The command line of a program: every part in quotes (the tests' arguments hold no quotes).
std::wstring CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
    // Each part is quoted, so a path with spaces reaches the child as one argument.
    std::string line = "\"" + program + "\"";
    for (const std::string& argument : arguments) line += " \"" + argument + "\"";
    return Utf8ToWide(line);
}

// A pipe whose write end the child inherits as its standard output.
struct TOutputPipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    TOutputPipe() {
        // Both ends are created inheritable so the child can get the write end; the read end's
        // inheritance is then cleared, so the child does not hold it.
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        if (CreatePipe(&read, &write, &inheritable, 0)) SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }
    ~TOutputPipe() {
        if (read != nullptr) CloseHandle(read);
        if (write != nullptr) CloseHandle(write);
    }
    std::string ReadAll() {
        // Our copy of the write end must be closed first: ReadFile reports the end of the output
        // only once every write end is closed, and without this the loop would block forever.
        CloseHandle(write);
        write = nullptr;
        std::string text;
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
        return text;
    }
};

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* output,
               std::chrono::milliseconds wait) {
    TOutputPipe pipe;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = pipe.write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring line = CommandLine(program, arguments);
    PROCESS_INFORMATION process{};
    // Inheriting handles (TRUE) is what hands pipe.write to the child as its standard output.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    // Windows programs write their text mode's line ends; the tests compare lines.
    std::string text = pipe.ReadAll();
    std::erase(text, '\r');
    if (output != nullptr) *output = text;
    // The output is read to its end before this wait, so a child writing more than the pipe holds
    // cannot stall on it; for example, a child still running after the 60 s default gives -1, not
    // an exit code.
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, DWORD(wait.count())) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.hProcess, &code))
        code = DWORD(-1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}

TRunningFigure::TRunningFigure(const std::string& executable, const std::vector<std::string>& environment,
                               std::chrono::milliseconds startWait) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = CommandLine(executable, {});
    // The child inherits this process's environment as it is when it starts.
    for (const std::string& entry : environment) {
        const std::size_t equals = entry.find('=');
        SetEnvironmentVariableW(Utf8ToWide(entry.substr(0, equals)).c_str(),
                                Utf8ToWide(entry.substr(equals + 1)).c_str());
    }
    const bool started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_);
    for (const std::string& entry : environment)
        SetEnvironmentVariableW(Utf8ToWide(entry.substr(0, entry.find('='))).c_str(), nullptr);
    if (!started) {
        startProblem_ = "cannot start " + executable;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + startWait;
    while (std::chrono::steady_clock::now() < deadline && StillRunning()) {
        HWND window = FindWindowA("TFormKZMV507", nullptr);
        if (window != nullptr && IsWindowVisible(window)) {
            // The first frame is there once the view's bottom-left corner shows the background.
            window_ = window;
            const TScreenshot shot = Shot();
            // With the 418-pixel-high client area this checks row 368, inside the view and above
            // the 41-pixel bottom panel.
            if (shot.width > 150 && shot.height > 100 && IsBackgroundBlue(shot.At(5, shot.height - 50))) return;
            window_ = nullptr;
        }
        std::this_thread::sleep_for(50ms);
    }
    startProblem_ = StillRunning() ? "no window of class TFormKZMV507 with a drawn frame in time"
                                   : "the program ended before its window showed";
}

TRunningFigure::~TRunningFigure() {
    if (process_.hProcess == nullptr) return;
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
    // After 10 s without an exit the process is ended; the second wait lets that finish before the
    // handles are closed.
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

bool TRunningFigure::StillRunning() const {
    return process_.hProcess != nullptr && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

TScreenshot TRunningFigure::Shot() const {
    TScreenshot shot;
    RECT client{};
    POINT origin{0, 0};
    if (window_ == nullptr || !GetClientRect(window_, &client) || !ClientToScreen(window_, &origin)) return shot;
    const int width = int(client.right), height = int(client.bottom);
    if (width <= 0 || height <= 0) return shot;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // With a negative height, the buffer's first row is the window's top row, the order
    // shot.pixels uses.
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    // What the screen shows there: the window with its children, as a person sees it.
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    // Makes sure the blit has written into the section before its bits are read.
    GdiFlush();
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(std::size_t(width) * std::size_t(height));
    const auto* pixel = static_cast<const std::uint32_t*>(bits);
    for (TRgb& c : shot.pixels) {
        // A 32-bit BI_RGB pixel reads as 0x00RRGGBB; for example 0x00336699 gives r 0x33, g 0x66,
        // b 0x99.
        c = {std::uint8_t(*pixel >> 16), std::uint8_t(*pixel >> 8), std::uint8_t(*pixel)};
        ++pixel;
    }
    // The bitmap is deselected before it is deleted.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

std::string TRunningFigure::Caption() const {
    wchar_t text[256] = {};
    // The zeroed buffer gives an empty caption if nothing is copied; longer captions are cut to
    // 255 characters.
    GetWindowTextW(window_, text, 256);
    return WideToUtf8(text);
}

TPollResult TRunningFigure::PollShots(const std::function<bool(const TScreenshot&)>& accept,
                                      std::chrono::milliseconds deadline) const {
    return e2e::PollShots([this] { return Shot(); }, accept, deadline, 50ms);
}

}  // namespace kzmv::e2e
