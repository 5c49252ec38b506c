// kzmv507-panel: a slider per motor of the figure window, following what it receives.
#include <QApplication>
#include <QCommandLineParser>

#include "tools/kzmv507-panel/panel_window.h"
// Last: Xlib's macros would clash with Qt's headers.
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("kzmv507-panel");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A slider per motor of the figure window (class TFormKZMV507). Dragging sends commands; the rows follow\n"
        "the settings the window receives, from any program. Qt's -display NAME picks the X display.");
    parser.addHelpOption();
    const QCommandLineOption windowOption("window", "Follow this X window id (decimal or 0x hexadecimal)", "ID");
    parser.addOption(windowOption);
    parser.process(application);
    unsigned long window = 0;
    if (parser.isSet(windowOption)) {
        bool ok = false;
        window = parser.value(windowOption).toULong(&ok, 0);
        if (!ok || window == 0) {
            std::fprintf(stderr, "kzmv507-panel: --window wants a window id, not '%s'\n",
                         qPrintable(parser.value(windowOption)));
            return 2;
        }
    }
    // The panel talks to the figure window on the display Qt itself uses.
    auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    const std::string display = x11 != nullptr && x11->display() != nullptr ? DisplayString(x11->display()) : "";
    kzmv::TMotorPanel panel(display, window);
    panel.resize(1250, 690);
    panel.show();
    return QApplication::exec();
}
