// kzmv-window-message-sender: a controlling program as one written for Windows would be. It
// knows only the window class "TFormKZMV507" and the message number 0x1401, nothing of this
// project (no header of ours): it finds the window with FindWindow and posts or sends it the
// message with a motor and a setting.
//
//   kzmv-window-message-sender post MOTOR SETTING [MOTOR SETTING ...]
//   kzmv-window-message-sender send MOTOR SETTING     prints what SendMessage returned
//
// Exit codes: 0 done, 2 bad arguments, 4 no window of that class, 5 a message could not be posted.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const FigureWindowClass = "TFormKZMV507";
const UINT MotorCommand = 0x1401;

bool ReadNumber(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    const bool post = argc >= 4 && std::strcmp(argv[1], "post") == 0;
    const bool send = argc == 4 && std::strcmp(argv[1], "send") == 0;
    if ((!post && !send) || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s post MOTOR SETTING [MOTOR SETTING ...] | send MOTOR SETTING\n", argv[0]);
        return 2;
    }
    HWND window = FindWindowA(FigureWindowClass, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "no window of class %s\n", FigureWindowClass);
        return 4;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        long motor = 0, setting = 0;
        if (!ReadNumber(argv[i], motor) || !ReadNumber(argv[i + 1], setting)) {
            std::fprintf(stderr, "not a pair of numbers: %s %s\n", argv[i], argv[i + 1]);
            return 2;
        }
        if (send) {
            // Returns once the window's thread has handled the message.
            const LRESULT result = SendMessageA(window, MotorCommand, WPARAM(motor), LPARAM(setting));
            std::printf("%lld\n", static_cast<long long>(result));
        } else if (!PostMessageA(window, MotorCommand, WPARAM(motor), LPARAM(setting))) {
            return 5;
        }
    }
    return 0;
}
