#include "platform/forms/form.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <vector>

#include "platform/forms/application.h"
#include "platform/forms/qt/qt_bridge.h"
#include "platform/forms/qt/x11/x11_window.h"

namespace kzmv {
namespace {

// The form's top-level widget: keeps the window class across native window changes, brings the
// outer size right once the frame is known, and reports closing.
class TFormWidget : public TContainerWidget {
public:
    std::function<void()> onNativeWindow;
    std::function<void()> onFirstShow;
    std::function<void()> onClose;
    std::function<void(QKeyEvent&)> onKeyPress;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WinIdChange && onNativeWindow) onNativeWindow();
        return TContainerWidget::event(event);
    }
    void showEvent(QShowEvent* event) override {
        TContainerWidget::showEvent(event);
        if (!shown_ && onFirstShow) onFirstShow();
        shown_ = true;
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

private:
    bool shown_ = false;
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
    std::unique_ptr<TFrameExtentsWatcher> frameWatcher;
    // The client size the form last gave the window: a different one was the user's choice.
    QSize clientSizeSet;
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
    widget.onFirstShow = [this] {
        if (designWidth_ > 0)
            SetBounds(FormWidget(*this).frameGeometry().x(), FormWidget(*this).frameGeometry().y(), designWidth_,
                      designHeight_);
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
    native_->frameWatcher = std::make_unique<TFrameExtentsWatcher>(widget, [this] { FitOuterSizeToFrame(); });
}

TForm::~TForm() {
    TFormWidget& widget = FormWidget(*this);
    widget.onNativeWindow = nullptr;
    widget.onFirstShow = nullptr;
    widget.onClose = nullptr;
    widget.onKeyPress = nullptr;
    native_->frameWatcher.reset();
    native_->messageFilter.reset();
}

void TForm::SetCaption(const std::string& caption) {
    FormWidget(*this).setWindowTitle(QString::fromStdString(caption));
}

std::string TForm::Caption() const { return FormWidget(*this).windowTitle().toStdString(); }

void TForm::SetBounds(int left, int top, int width, int height) {
    designWidth_ = width;
    designHeight_ = height;
    TFormWidget& widget = FormWidget(*this);
    const QSize frame = widget.frameGeometry().size() - widget.geometry().size();
    widget.move(left, top);  // a window's position is that of its frame
    native_->clientSizeSet = QSize(std::max(width - frame.width(), 0), std::max(height - frame.height(), 0));
    widget.resize(native_->clientSizeSet);
}

void TForm::FitOuterSizeToFrame() {
    TFormWidget& widget = FormWidget(*this);
    const std::optional<TFrameExtents> frame = X11FrameExtents(widget);
    if (!frame || designWidth_ <= 0 || widget.size() != native_->clientSizeSet) return;
    native_->clientSizeSet = QSize(std::max(designWidth_ - frame->Left - frame->Right, 0),
                                   std::max(designHeight_ - frame->Top - frame->Bottom, 0));
    widget.resize(native_->clientSizeSet);
}

void TForm::PublishIntegers(const std::string& name, std::span<const std::int32_t> values) {
    auto found = native_->atoms.find(name);
    if (found == native_->atoms.end()) found = native_->atoms.emplace(name, X11Atom(name)).first;
    if (found->second == 0) return;
    native_->published[found->second].assign(values.begin(), values.end());
    SetX11IntegerProperty(FormWidget(*this), found->second, values);
}

int TForm::Width() const { return FormWidget(*this).frameGeometry().width(); }
int TForm::Height() const { return FormWidget(*this).frameGeometry().height(); }

void TForm::Show() { FormWidget(*this).show(); }
void TForm::Close() { FormWidget(*this).close(); }
bool TForm::Showing() const { return FormWidget(*this).isVisible(); }

}  // namespace kzmv
