// Links the installed client with nothing but Kzmv507::client (its X11 dependency comes with
// it) and tries a display that does not exist: it must say so rather than fail to link or run.
#include <kzmv507/client/kzmv507_client.h>

#include <cstdio>

int main() {
    kzmv507::FigureClient figure(":nonexistent-display");
    std::printf("connected: %s, message %#x\n", figure.Connected() ? "yes" : "no",
                static_cast<unsigned>(kzmv507::MotorCommandMessage));
    return figure.Connected() ? 1 : 0;
}
