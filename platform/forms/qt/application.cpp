#include "platform/forms/application.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <string_view>

#include "core/exceptions.h"
#include "platform/forms/form.h"
#include "platform/forms/qt/qt_bridge.h"
#include "platform/forms/qt/x11/x11_window.h"
#include "platform/pictures/picture_codecs.h"

namespace kzmv {
namespace {

// The platform Qt is told to use, or empty for its own choice.
std::string_view RequestedQtPlatform() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr ? platform : "";
}

}  // namespace

// Qt keeps references to argc and argv for the application's lifetime. The windows are X11
// windows (their class and messages are X11's), so Qt draws through X11 even where it would
// choose another platform by itself, as in a Wayland session; QT_QPA_PLATFORM still decides.
struct TApplication::NativeState {
    explicit NativeState(const std::string& title)
        : argument(title),
          argv{argument.data(), platformOption.data(), platformName.data(), nullptr},
          argc(RequestedQtPlatform().empty() ? 3 : 1),
          app(argc, argv) {}
    std::string argument;
    std::string platformOption = "-platform";
    std::string platformName = "xcb";
    char* argv[4];
    int argc;
    QApplication app;
};

std::string TApplication::WindowSystemProblem() {
    const std::string_view platform = RequestedQtPlatform();
    if (!platform.empty() && platform.substr(0, 3) != "xcb")
        return "Qt's platform \"" + std::string(platform) + "\" shows no X11 window";
    return X11DisplayProblem();
}

TApplication::TApplication(std::string title) : title_(std::move(title)) {
    Assert(instance_ == nullptr);
    native_ = std::make_unique<NativeState>(title_);
    // Qt took the numeric locale from the environment; our own printf and strtod stay
    // locale-free (model text). Numbers shown to the user go through the system locale.
    std::setlocale(LC_NUMERIC, "C");
    // The main form's closing ends the loop, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
    // Pictures (image controls, textures, the banner) are read with Qt's decoders.
    RegisterPictureCodecs();
    instance_ = this;
}

TApplication::~TApplication() {
    forms_.clear();
    instance_ = nullptr;
}

void TApplication::Run() {
    if (TForm* main = MainForm()) {
        main->Show();
        QApplication::exec();
    }
}

void TApplication::Terminate() { QCoreApplication::quit(); }

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Post(std::function<void()> callback) {
    QTimer::singleShot(0, &native_->app, [callback = std::move(callback)] { Guard(callback); });
}

void TApplication::ShowErrorBox(const std::string& message) {
    QMessageBox::critical(QApplication::activeWindow(), QString::fromStdString(title_),
                          QString::fromStdString(message));
}

}  // namespace kzmv
