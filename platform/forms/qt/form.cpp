#include "platform/forms/form.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <vector>

#include "platform/forms/application.h"
#include "platform/forms/qt/qt_bridge.h"
#include "platform/forms/qt/x11/x11_window.h"
#include "platform/forms/standard_frame.h"

namespace kzmv {
namespace {

// The form's top-level widget: keeps the window class across native window changes and reports
// closing.
class TFormWidget : public TContainerWidget {
public:
    std::function<void()> onNativeWindow;
    std::function<void()> onClose;
    std::function<void(QKeyEvent&)> onKeyPress;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WinIdChange && onNativeWindow) onNativeWindow();
        return TContainerWidget::event(event);
    }
    void closeEvent(QCloseEvent* event) override {
        TContainerWidget::closeEvent(event);
        if (onClose) onClose();
    }
    // Keys that no control took come up to the window.
    void keyPressEvent(QKeyEvent* event) override {
        if (onKeyPress) onKeyPress(*event);
        TContainerWidget::keyPressEvent(event);
    }
};

TFormWidget& FormWidget(const TForm& form) { return static_cast<TFormWidget&>(*WidgetOf(form)); }

TKeyCode KeyCodeOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Home: return vkHome;
        default: return vkUnknown;
    }
}

}  // namespace

struct TForm::NativeState {
    std::unique_ptr<TWindowMessageFilter> messageFilter;
    // What was published, by atom, to put back on a native window made anew.
    std::map<std::uint32_t, std::vector<std::int32_t>> published;
    std::map<std::string, std::uint32_t> atoms;
};

TForm::TForm(std::string windowClassName)
    : TWinControl(nullptr, std::make_unique<TWidgetLink>(new TFormWidget)),
      windowClassName_(std::move(windowClassName)),
      native_(std::make_unique<NativeState>()) {
    TFormWidget& widget = FormWidget(*this);
    SetColor(clBtnFace);
    const std::string instance = TApplication::Instance().Title();
    widget.onNativeWindow = [this, instance] {
        SetX11WindowClass(FormWidget(*this), instance, windowClassName_);
        for (const auto& [atom, values] : native_->published) SetX11IntegerProperty(FormWidget(*this), atom, values);
    };
    widget.onClose = [this] {
        if (OnClose) TApplication::Guard(OnClose);
        if (TApplication::Instance().MainForm() == this) TApplication::Instance().Terminate();
    };
    widget.onKeyPress = [this](QKeyEvent& event) {
        if (!OnKeyDown) return;
        const TKeyCode key = KeyCodeOf(event.key());
        const TShiftState shift = ShiftStateOf(event.modifiers());
        TApplication::Guard([&] { OnKeyDown(key, shift); });
    };
    // The native window exists from here on, so the class is in place before it is mapped and
    // messages can be addressed to it.
    SetX11WindowClass(widget, instance, windowClassName_);
    native_->messageFilter = std::make_unique<TWindowMessageFilter>(
        widget, [this](std::int32_t number, std::int32_t param1, std::int32_t param2) {
            DispatchMessage(number, param1, param2);
        });
}

TForm::~TForm() {
    TFormWidget& widget = FormWidget(*this);
    widget.onNativeWindow = nullptr;
    widget.onClose = nullptr;
    widget.onKeyPress = nullptr;
    native_->messageFilter.reset();
}

void TForm::SetCaption(const std::string& caption) {
    FormWidget(*this).setWindowTitle(QString::fromStdString(caption));
}

std::string TForm::Caption() const { return FormWidget(*this).windowTitle().toStdString(); }

// The client area is what Windows leaves inside the outer size with its standard frame, whatever
// frame (or none) the window manager puts around it. The position goes to the window system as
// it is; where a window manager then puts its frame is its own choice.
void TForm::SetBounds(int left, int top, int width, int height) {
    TFormWidget& widget = FormWidget(*this);
    widget.move(left, top);
    widget.resize(std::max(width - TStandardFrame::Width, 0), std::max(height - TStandardFrame::Height, 0));
}

void TForm::PublishIntegers(const std::string& name, std::span<const std::int32_t> values) {
    auto found = native_->atoms.find(name);
    if (found == native_->atoms.end()) found = native_->atoms.emplace(name, X11Atom(name)).first;
    if (found->second == 0) return;
    native_->published[found->second].assign(values.begin(), values.end());
    SetX11IntegerProperty(FormWidget(*this), found->second, values);
}

int TForm::Width() const { return FormWidget(*this).width() + TStandardFrame::Width; }
int TForm::Height() const { return FormWidget(*this).height() + TStandardFrame::Height; }

void TForm::Show() { FormWidget(*this).show(); }
void TForm::Close() { FormWidget(*this).close(); }
bool TForm::Showing() const { return FormWidget(*this).isVisible(); }

}  // namespace kzmv
