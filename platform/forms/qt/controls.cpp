/*
 * Maps each control class onto a Qt widget that the control owns through a TWidgetLink; geometry,
 * visibility and text are read back from the widget rather than kept in copies. Each control adds
 * itself to its parent's children_ list, and changes that affect layout (bounds or visibility of
 * aligned controls, alignment, destruction) call the parent's Realign. Container widgets call
 * Realign again on each resize through onResize. Qt signals become the OnClick and OnChange
 * handlers, each run through TApplication::Guard.
 */
#include "platform/forms/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <climits>

#include "core/exceptions.h"
#include "platform/forms/application.h"
#include "platform/forms/qt/qt_bridge.h"

namespace kzmv {

// The base handling runs first so the widget already has its new size when onResize lays out the
// children.
void TContainerWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onResize) onResize();
}

// Null once the widget is gone, because the QPointer clears itself when Qt deletes the widget with
// its parent; this is why the accessors below check it.
QWidget* WidgetOf(const TControl& control) { return control.Link().widget.data(); }

// A TColor with all of its top byte set names a theme colour; any other value is 0x00BBGGRR with
// red in the lowest byte.
QColor ToQColor(TColor color) {
    if ((color & 0xFF000000u) == 0xFF000000u) {
        // Only the button face is asked for; other theme colours fall back to the window colour.
        const QPalette palette = QApplication::palette();
        return color == clBtnFace ? palette.color(QPalette::Button) : palette.color(QPalette::Window);
    }
    // For example 0x00102030 gives red 0x30, green 0x20 and blue 0x10.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

namespace {

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// A checked downcast: a widget of another type, or one already deleted, fails the Assert instead
// of being used.
template <class Widget>
Widget& As(const TControl& control) {
    auto* widget = dynamic_cast<Widget*>(WidgetOf(control));
    Assert(widget != nullptr);
    return *widget;
}

// A null parent gives a widget with no Qt parent, that is a top-level one.
QWidget* ParentWidget(TWinControl* parent) { return parent != nullptr ? WidgetOf(*parent) : nullptr; }

std::unique_ptr<TWidgetLink> MakeLink(QWidget* widget) { return std::make_unique<TWidgetLink>(widget); }

}  // namespace

// ---- TControl

TControl::TControl(TWinControl* parent, std::unique_ptr<TWidgetLink> link) : parent_(parent), link_(std::move(link)) {
    // TWinControl's destructor clears parent_ on every child still in this list, so the parent's
    // death cannot leave a dangling pointer here.
    if (parent_ != nullptr) parent_->children_.push_back(this);
}

TControl::~TControl() {
    if (parent_ != nullptr) {
        // Leaving the list before Realign keeps the relayout from visiting this dying control.
        std::erase(parent_->children_, this);
        link_.reset();  // the widget goes before the parent lays out again
        parent_->Realign();
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Negative sizes are clamped to zero.
    if (QWidget* widget = WidgetOf(*this)) widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    // Only aligned controls take part in the parent's layout; an alNone control keeps the place it
    // was given.
    if (parent_ != nullptr && align_ != TAlign::alNone) parent_->Realign();
}

// The same geometry change as SetBounds, but without asking the parent to lay out again.
void TControl::Place(int left, int top, int width, int height) {
    if (QWidget* widget = WidgetOf(*this)) widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

// Keeps the current position and the other dimension; an aligned control still triggers a relayout
// through SetBounds.
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

// These read the widget and report 0 when it is gone.
int TControl::Left() const { return WidgetOf(*this) ? WidgetOf(*this)->x() : 0; }
int TControl::Top() const { return WidgetOf(*this) ? WidgetOf(*this)->y() : 0; }
int TControl::Width() const { return WidgetOf(*this) ? WidgetOf(*this)->width() : 0; }
int TControl::Height() const { return WidgetOf(*this) ? WidgetOf(*this)->height() : 0; }

void TControl::SetAlign(TAlign align) {
    // Setting the same alignment again causes no relayout.
    if (align == align_) return;
    align_ = align;
    if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
    QWidget* widget = WidgetOf(*this);
    // Nothing changes, and no relayout happens, when the widget is gone or already in the
    // requested state.
    if (widget == nullptr || visible == !widget->isHidden()) return;
    widget->setVisible(visible);
    if (parent_ != nullptr && align_ != TAlign::alNone) parent_->Realign();
}

bool TControl::Visible() const { return WidgetOf(*this) != nullptr && !WidgetOf(*this)->isHidden(); }

void TControl::SetFont(const TFont& font) {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr) return;
    QFont qfont = widget->font();
    qfont.setFamily(ToQString(font.Name));
    // A height of 0 keeps the current size; a negative height uses its magnitude, so -12 gives 12
    // pixels.
    if (font.Height != 0) qfont.setPixelSize(std::abs(font.Height));
    qfont.setBold(font.Bold);
    widget->setFont(qfont);
}

// ---- TWinControl

TWinControl::TWinControl(TWinControl* parent, std::unique_ptr<TWidgetLink> link) : TControl(parent, std::move(link)) {
    // Only window controls whose widget is a TContainerWidget relay out on resize; others get no
    // hook.
    if (auto* container = dynamic_cast<TContainerWidget*>(WidgetOf(*this))) {
        container->onResize = [this] { Realign(); };
    }
}

TWinControl::~TWinControl() {
    // Cleared so a resize during widget teardown cannot call Realign on this object as it is
    // destroyed.
    if (auto* container = dynamic_cast<TContainerWidget*>(WidgetOf(*this))) container->onResize = nullptr;
    // Children still alive lose their parent link; their widgets go with ours.
    for (TControl* child : children_) child->parent_ = nullptr;
}

void TWinControl::SetColor(TColor color) {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    widget->setPalette(palette);
    // Without autoFillBackground Qt would not paint the Window palette colour behind the widget.
    widget->setAutoFillBackground(true);
}

// The client area is the whole widget here; no border is taken off.
int TWinControl::ClientWidth() const { return Width(); }
int TWinControl::ClientHeight() const { return Height(); }

// ---- TPanel

TPanel::TPanel(TWinControl& parent) : TWinControl(&parent, MakeLink(new TContainerWidget(ParentWidget(&parent)))) {
    // Panels start in the button-face colour, taken from the application palette through ToQColor.
    SetColor(clBtnFace);
}

// ---- TLabel

TLabel::TLabel(TWinControl& parent) : TControl(&parent, MakeLink(new QLabel(ParentWidget(&parent)))) {
    As<QLabel>(*this).setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    QString shown = ToQString(caption);
    // Carriage return and line feed pairs become single line feeds for display, while caption_
    // keeps the text as given.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    As<QLabel>(*this).setText(shown);
    FitToCaption();
}

void TLabel::SetAlignment(TAlignment alignment) {
    // Any alignment other than centre or right justify falls back to left; the vertical part stays
    // at the top.
    const Qt::Alignment horizontal = alignment == TAlignment::taCenter         ? Qt::AlignHCenter
                                     : alignment == TAlignment::taRightJustify ? Qt::AlignRight
                                                                               : Qt::AlignLeft;
    As<QLabel>(*this).setAlignment(horizontal | Qt::AlignTop);
}

void TLabel::FitToCaption() {
    // Aligned labels are sized by their parent's layout, so only free labels are resized to their
    // text's size hint.
    if (Align() != TAlign::alNone) return;
    QLabel& label = As<QLabel>(*this);
    label.resize(label.sizeHint());
}

// ---- TEdit

TEdit::TEdit(TWinControl& parent) : TControl(&parent, MakeLink(new QLineEdit(ParentWidget(&parent)))) {}

void TEdit::SetText(const std::string& text) { As<QLineEdit>(*this).setText(ToQString(text)); }
std::string TEdit::Text() const { return As<QLineEdit>(*this).text().toStdString(); }

// ---- TCheckBox

TCheckBox::TCheckBox(TWinControl& parent) : TControl(&parent, MakeLink(new QCheckBox(ParentWidget(&parent)))) {
    // toggled is emitted for SetChecked as well as for user clicks, so a change made in code also
    // runs OnClick.
    QObject::connect(&As<QCheckBox>(*this), &QCheckBox::toggled, [this](bool) {
        if (OnClick) TApplication::Guard(OnClick);
    });
}

void TCheckBox::SetCaption(const std::string& caption) { As<QCheckBox>(*this).setText(ToQString(caption)); }
std::string TCheckBox::Caption() const { return As<QCheckBox>(*this).text().toStdString(); }
void TCheckBox::SetChecked(bool checked) { As<QCheckBox>(*this).setChecked(checked); }
bool TCheckBox::Checked() const { return As<QCheckBox>(*this).isChecked(); }

// ---- TSpinEdit

namespace {
// Opens the text editor of the spin box, which QSpinBox keeps to itself.
class TSpinBoxWidget : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // Makes QSpinBox's protected lineEdit() reachable from the control.
    QLineEdit* Editor() const { return lineEdit(); }
};
}  // namespace

TSpinEdit::TSpinEdit(TWinControl& parent) : TControl(&parent, MakeLink(new TSpinBoxWidget(ParentWidget(&parent)))) {
    auto& box = As<TSpinBoxWidget>(*this);
    // The range is set before the first value so that value is taken within it.
    ApplyLimits();
    box.setValue(0);
    // The editor's text is watched rather than valueChanged, so OnChange runs for every keystroke
    // and for SetText, even while the text is not yet a number.
    QObject::connect(box.Editor(), &QLineEdit::textChanged, [this](const QString&) {
        if (OnChange) TApplication::Guard(OnChange);
    });
}

void TSpinEdit::SetMinValue(int value) {
    minValue_ = value;
    ApplyLimits();
}

void TSpinEdit::SetMaxValue(int value) {
    maxValue_ = value;
    ApplyLimits();
}

void TSpinEdit::ApplyLimits() {
    auto& box = As<TSpinBoxWidget>(*this);
    // Equal limits mean no limit: the box takes the whole int range and Clamp passes values
    // through unchanged.
    if (minValue_ == maxValue_) {
        box.setRange(INT_MIN, INT_MAX);
    } else {
        // Limits given in either order are sorted, so min 10 and max 1 give the range 1 to 10.
        box.setRange(std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
    }
}

int TSpinEdit::Clamp(int value) const {
    if (minValue_ == maxValue_) return value;
    // With limits 1 and 10, Clamp(15) returns 10 and Clamp(-3) returns 1.
    return std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

int TSpinEdit::Value() const {
    bool ok = false;
    // Reads the editor's text, so a typed value counts before the box commits it. Text that is not
    // a number gives minValue_, clamped: with limits 5 and 9, "abc" gives 5 and " 7 " gives 7.
    const int read = QString::fromStdString(Text()).trimmed().toInt(&ok);
    return Clamp(ok ? read : minValue_);
}

// Writes the editor directly through SetText rather than QSpinBox::setValue.
void TSpinEdit::SetValue(int value) { SetText(std::to_string(Clamp(value))); }

std::string TSpinEdit::Text() const { return As<TSpinBoxWidget>(*this).Editor()->text().toStdString(); }

void TSpinEdit::SetText(const std::string& text) {
    QLineEdit* editor = As<TSpinBoxWidget>(*this).Editor();
    const QString qtext = ToQString(text);
    // Equal text is not written again, which avoids a textChanged signal and so an OnChange with
    // nothing changed.
    if (editor->text() != qtext) editor->setText(qtext);
}

// ---- TButton

TButton::TButton(TWinControl& parent) : TControl(&parent, MakeLink(new QPushButton(ParentWidget(&parent)))) {
    // clicked fires on release inside the button and on keyboard activation, not on press.
    QObject::connect(&As<QPushButton>(*this), &QPushButton::clicked, [this](bool) {
        if (OnClick) TApplication::Guard(OnClick);
    });
}

void TButton::SetCaption(const std::string& caption) { As<QPushButton>(*this).setText(ToQString(caption)); }
std::string TButton::Caption() const { return As<QPushButton>(*this).text().toStdString(); }

}  // namespace kzmv
