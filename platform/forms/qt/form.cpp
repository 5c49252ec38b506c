#include "platform/forms/form.h"

#include <QCloseEvent>
#include <QEvent>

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

private:
    bool shown_ = false;
};

TFormWidget& FormWidget(const TForm& form) { return static_cast<TFormWidget&>(*WidgetOf(form)); }

}  // namespace

struct TForm::NativeState {
    std::unique_ptr<TWindowMessageFilter> messageFilter;
};

TForm::TForm(std::string windowClassName)
    : TWinControl(nullptr, std::make_unique<TWidgetLink>(new TFormWidget)),
      windowClassName_(std::move(windowClassName)),
      native_(std::make_unique<NativeState>()) {
    TFormWidget& widget = FormWidget(*this);
    SetColor(clBtnFace);
    const std::string instance = TApplication::Instance().Title();
    widget.onNativeWindow = [this, instance] { SetX11WindowClass(FormWidget(*this), instance, windowClassName_); };
    widget.onFirstShow = [this] {
        if (designWidth_ > 0)
            SetBounds(FormWidget(*this).frameGeometry().x(), FormWidget(*this).frameGeometry().y(), designWidth_,
                      designHeight_);
    };
    widget.onClose = [this] {
        if (OnClose) TApplication::Guard(OnClose);
        if (TApplication::Instance().MainForm() == this) TApplication::Instance().Terminate();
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
    widget.onFirstShow = nullptr;
    widget.onClose = nullptr;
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
    widget.resize(std::max(width - frame.width(), 0), std::max(height - frame.height(), 0));
}

int TForm::Width() const { return FormWidget(*this).frameGeometry().width(); }
int TForm::Height() const { return FormWidget(*this).frameGeometry().height(); }

void TForm::Show() { FormWidget(*this).show(); }
void TForm::Close() { FormWidget(*this).close(); }
bool TForm::Showing() const { return FormWidget(*this).isVisible(); }

void TForm::SetMessageHandler(int messageNumber, TMessageHandler handler) {
    if (handler) {
        messageHandlers_[messageNumber] = std::move(handler);
    } else {
        messageHandlers_.erase(messageNumber);
    }
}

void TForm::DispatchMessage(int messageNumber, std::int32_t param1, std::int32_t param2) {
    const auto found = messageHandlers_.find(messageNumber);
    if (found == messageHandlers_.end()) return;
    // A copy: the handler may replace itself.
    const TMessageHandler handler = found->second;
    TApplication::Guard([&] { handler(param1, param2); });
}

}  // namespace kzmv
