// kzmv507-panel: a slider per motor of the figure window, following what it receives, and a
// motion editor that poses the figure as it goes.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "tools/kzmv507-panel/motion_editor_view.h"
#include "tools/kzmv507-panel/panel_window.h"
// Last: Xlib's macros would clash with Qt's headers.
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("kzmv507-panel");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A slider per motor of the figure window (class TFormKZMV507), and a motion editor. Dragging sends\n"
        "commands; the rows follow the settings the window receives, from any program. Qt's -display NAME\n"
        "picks the X display.");
    parser.addHelpOption();
    const QCommandLineOption windowOption("window", "Follow this X window id (decimal or 0x hexadecimal)", "ID");
    parser.addOption(windowOption);
    parser.addPositionalArgument("motion", "A motion file to open in the editor", "[MOTION]");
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
    if (!parser.positionalArguments().isEmpty()) {
        QString problem;
        if (!panel.Editor().Open(parser.positionalArguments().front(), problem)) {
            std::fprintf(stderr, "kzmv507-panel: %s\n", qPrintable(problem));
            return 2;
        }
    }
    // Beside the figure window (523 pixels wide) on a screen 1280 pixels wide.
    panel.resize(740, 940);
    panel.show();
    return QApplication::exec();
}
