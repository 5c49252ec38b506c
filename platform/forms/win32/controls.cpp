/*
 * Win32 back-end of the form controls. Each control owns a heap-allocated TWidgetLink that holds
 * its window handle (for a spin edit also the inner edit box and arrows), its own font, its
 * background brush and the hooks (onResize, onCommand) that the window procedures call. A
 * control's constructor adds it to its parent's children_ list and gives it the nearest inherited
 * font. Its destructor takes it out again and has the parent lay out its remaining children.
 * Position and size are not cached: every getter reads them back from the window, and gives 0 once
 * the window is gone.
 */
#include "platform/forms/controls.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <vector>

#include "core/exceptions.h"
#include "platform/forms/application.h"
#include "platform/forms/win32/win32_bridge.h"

// After windows.h:
#include <commctrl.h>

namespace kzmv {

namespace {

// A null parent gives a window with no parent window.
HWND ParentWindow(TWinControl* parent) { return parent != nullptr ? WindowOf(*parent) : nullptr; }

// A standard Windows control inside `parent`; its window points back at the link, so the
// parent's procedure finds the control's notification hook.
std::unique_ptr<TWidgetLink> MakeStandardControl(TWinControl& parent, const wchar_t* windowClass, DWORD style,
                                                 DWORD extendedStyle = 0) {
    auto link = std::make_unique<TWidgetLink>();
    // The window starts at zero size; Place or the parent's Realign gives it its bounds later.
    link->window = CreateWindowExW(extendedStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0,
                                   0, 0, 0, ParentWindow(&parent), nullptr, GetModuleHandleW(nullptr), nullptr);
    Assert(link->window != nullptr);
    // The raw link pointer stays valid after the unique_ptr is moved into the control, because the
    // link itself is never moved off the heap.
    SetWindowLongPtrW(link->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(link.get()));
    return link;
}

std::unique_ptr<TWidgetLink> MakeLayerWindow(TWinControl& parent) {
    auto link = std::make_unique<TWidgetLink>();
    CreateLinkedWindow(*link, LayerWindowClass, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                       ParentWindow(&parent));
    return link;
}

std::wstring WindowText(HWND window) {
    // The length is one more than the text for the terminator, and the string is then cut to the
    // count actually copied, so an empty window gives an empty string.
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

void SetWindowTextUtf8(HWND window, const std::string& text) { SetWindowTextW(window, Utf8ToWide(text).c_str()); }

// The font a control shows: its own, or the nearest one set on a parent.
std::optional<TFont> EffectiveFont(const TControl& control) {
    for (const TControl* at = &control; at != nullptr; at = at->Parent()) {
        // Returns the first font found walking up the chain, so a nearer ancestor's font overrides
        // a farther one's; nullopt means no control in the chain has one.
        if (at->Link().font) return at->Link().font;
    }
    return std::nullopt;
}

// The window's rectangle in its parent's client coordinates.
RECT BoundsInParent(HWND window) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    if (HWND parent = GetParent(window); parent != nullptr && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) {
        // GetWindowRect gives screen coordinates; a child's two corners are mapped into its
        // parent's client area, while a window without WS_CHILD keeps screen coordinates.
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&bounds), 2);
    }
    return bounds;
}

// Forgets the windows of `control` and of every control inside it: Windows destroys them
// with the window of the control's parent.
void ForgetWindows(TControl& control) {
    // Only the handles are cleared, nothing is destroyed; afterwards WindowOf yields null, so
    // Place does nothing and Left, Top, Width and Height report 0.
    control.Link().window = nullptr;
    control.Link().editor = nullptr;
    control.Link().arrows = nullptr;
}

}  // namespace

// ---- TControl

TControl::TControl(TWinControl* parent, std::unique_ptr<TWidgetLink> link) : parent_(parent), link_(std::move(link)) {
    if (parent_ != nullptr) {
        // The control is registered before its font is applied, and EffectiveFont looks up the
        // parent chain for the inherited font.
        parent_->children_.push_back(this);
        ApplyFont(*link_, EffectiveFont(*this));
    }
}

TControl::~TControl() {
    if (parent_ != nullptr) {
        // It leaves the children list first, so the Realign below no longer lays it out.
        std::erase(parent_->children_, this);
        link_.reset();  // the window goes before the parent lays out again
        parent_->Realign();
    }
}

void TControl::Place(int left, int top, int width, int height) {
    // Negative sizes become 0; a control whose window is gone is not moved.
    if (HWND window = WindowOf(*this)) MoveWindow(window, left, top, std::max(width, 0), std::max(height, 0), TRUE);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    Place(left, top, width, height);
    // Only aligned controls make the parent lay out again; an alNone control just moves.
    if (parent_ != nullptr && align_ != TAlign::alNone) parent_->Realign();
}

// The other three bounds are read back from the window, so they stay as they are.
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

int TControl::Left() const { return WindowOf(*this) ? int(BoundsInParent(WindowOf(*this)).left) : 0; }
int TControl::Top() const { return WindowOf(*this) ? int(BoundsInParent(WindowOf(*this)).top) : 0; }
int TControl::Width() const {
    if (!WindowOf(*this)) return 0;
    const RECT bounds = BoundsInParent(WindowOf(*this));
    return int(bounds.right - bounds.left);
}
int TControl::Height() const {
    if (!WindowOf(*this)) return 0;
    const RECT bounds = BoundsInParent(WindowOf(*this));
    return int(bounds.bottom - bounds.top);
}

void TControl::SetAlign(TAlign align) {
    // Setting the same alignment again skips the parent's relayout.
    if (align == align_) return;
    align_ = align;
    if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
    HWND window = WindowOf(*this);
    // The comparison uses the control's own WS_VISIBLE flag, so showing an already-visible control
    // does nothing and causes no relayout.
    if (window == nullptr || visible == Visible()) return;
    ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
    if (parent_ != nullptr && align_ != TAlign::alNone) parent_->Realign();
}

// The control's own flag, whatever its parents show.
bool TControl::Visible() const {
    HWND window = WindowOf(*this);
    return window != nullptr && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetFont(const TFont& font) {
    link_->font = font;
    // This control and every control inside it that has no font of its own.
    std::vector<TControl*> pending{this};
    while (!pending.empty()) {
        TControl* control = pending.back();
        pending.pop_back();
        ApplyFont(*control->link_, EffectiveFont(*control));
        // A child with its own font is not pushed, so neither it nor the controls inside it get
        // this font; they keep inheriting from that child.
        if (auto* container = dynamic_cast<TWinControl*>(control)) {
            for (TControl* child : container->children_) {
                if (!child->link_->font) pending.push_back(child);
            }
        }
    }
}

// ---- TWinControl

TWinControl::TWinControl(TWinControl* parent, std::unique_ptr<TWidgetLink> link) : TControl(parent, std::move(link)) {
    // Every resize of the window lays out the children again.
    Link().onResize = [this] { Realign(); };
}

TWinControl::~TWinControl() {
    Link().onResize = nullptr;
    // Children still alive lose their parent link; their windows go with ours.
    std::vector<TControl*> pending(children_.begin(), children_.end());
    // Clearing parent_ makes each child's later destructor skip removing itself from children_ and
    // calling Realign on this object, which is then gone.
    for (TControl* child : children_) child->parent_ = nullptr;
    while (!pending.empty()) {
        TControl* control = pending.back();
        pending.pop_back();
        ForgetWindows(*control);
        if (auto* container = dynamic_cast<TWinControl*>(control)) {
            // The whole subtree is walked, because Windows destroys the grandchildren's windows
            // along with ours too.
            pending.insert(pending.end(), container->children_.begin(), container->children_.end());
        }
    }
}

void TWinControl::SetColor(TColor color) {
    TWidgetLink& link = Link();
    // The link owns its brush: the old one is deleted before it is replaced.
    if (link.background != nullptr) DeleteObject(link.background);
    link.background = CreateSolidBrush(ToColorRef(color));
    // The whole client area is invalidated with erasing, so the new brush paints it.
    if (link.window != nullptr) InvalidateRect(link.window, nullptr, TRUE);
}

int TWinControl::ClientWidth() const {
    RECT area{};
    if (WindowOf(*this)) GetClientRect(WindowOf(*this), &area);
    // The client rectangle starts at 0,0, so right and bottom are the width and height; both are 0
    // when there is no window.
    return int(area.right);
}

int TWinControl::ClientHeight() const {
    RECT area{};
    if (WindowOf(*this)) GetClientRect(WindowOf(*this), &area);
    return int(area.bottom);
}

// ---- TPanel

TPanel::TPanel(TWinControl& parent) : TWinControl(&parent, MakeLayerWindow(parent)) { SetColor(clBtnFace); }

// ---- TLabel

TLabel::TLabel(TWinControl& parent)
    : TControl(&parent, MakeStandardControl(parent, L"STATIC", SS_LEFT | SS_NOPREFIX)) {}

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    // Lone line feeds become CR LF, the break the static control draws.
    std::string shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // For example "a\nb" is shown as "a\r\nb", while an existing "\r\n" stays as it is;
        // caption_ keeps the text as given.
        if (caption[i] == '\n' && (i == 0 || caption[i - 1] != '\r')) shown.push_back('\r');
        shown.push_back(caption[i]);
    }
    SetWindowTextUtf8(WindowOf(*this), shown);
    FitToCaption();
}

void TLabel::SetAlignment(TAlignment alignment) {
    HWND window = WindowOf(*this);
    const LONG horizontal = alignment == TAlignment::taCenter         ? SS_CENTER
                            : alignment == TAlignment::taRightJustify ? SS_RIGHT
                                                                      : SS_LEFT;
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    // SS_TYPEMASK clears the old alignment style before the new one is set.
    SetWindowLongW(window, GWL_STYLE, (style & ~LONG(SS_TYPEMASK)) | horizontal);
    InvalidateRect(window, nullptr, TRUE);
}

void TLabel::FitToCaption() {
    // An aligned label gets its size from the parent's layout, not from its text.
    if (Align() != TAlign::alNone) return;
    HWND window = WindowOf(*this);
    const std::wstring text = WindowText(window);
    HDC dc = GetDC(window);
    // The control's own font is selected so the measured size matches the drawn text; the previous
    // font is put back before the DC is released.
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    RECT extent{0, 0, 0, 0};
    // An empty caption is measured as a blank to get one line's height; its width is then set to
    // 0.
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &extent, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    SetWindowPos(window, nullptr, 0, 0, int(text.empty() ? 0 : extent.right), int(extent.bottom),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- TEdit

TEdit::TEdit(TWinControl& parent)
    : TControl(&parent, MakeStandardControl(parent, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {}

void TEdit::SetText(const std::string& text) { SetWindowTextUtf8(WindowOf(*this), text); }
std::string TEdit::Text() const { return WideToUtf8(WindowText(WindowOf(*this))); }

// ---- TCheckBox

TCheckBox::TCheckBox(TWinControl& parent)
    : TControl(&parent, MakeStandardControl(parent, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX)) {
    Link().onCommand = [this](WORD code) {
        if (code == BN_CLICKED && OnClick) TApplication::Guard(OnClick);
    };
}

void TCheckBox::SetCaption(const std::string& caption) { SetWindowTextUtf8(WindowOf(*this), caption); }
std::string TCheckBox::Caption() const { return WideToUtf8(WindowText(WindowOf(*this))); }

void TCheckBox::SetChecked(bool checked) {
    // When the state does not change, nothing is sent and OnClick is not called.
    if (checked == Checked()) return;
    SendMessageW(WindowOf(*this), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // The control reports only the user's clicks; a change made here is reported the same way.
    if (OnClick) TApplication::Guard(OnClick);
}

bool TCheckBox::Checked() const { return SendMessageW(WindowOf(*this), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// ---- TSpinEdit

namespace {

// The spin edit is a layer window holding an edit box with up and down arrows at its right.
std::unique_ptr<TWidgetLink> MakeSpinEdit(TWinControl& parent) {
    auto link = std::make_unique<TWidgetLink>();
    CreateLinkedWindow(*link, LayerWindowClass, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                       ParentWindow(&parent));
    link->editor = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                   0, 0, 0, 0, link->window, nullptr, GetModuleHandleW(nullptr), nullptr);
    // UDS_SETBUDDYINT makes the arrows write their integer into the edit box; UDS_NOTHOUSANDS
    // leaves out separators, so Value can read that text back.
    link->arrows = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                                   WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_NOTHOUSANDS | UDS_ARROWKEYS, 0, 0, 0,
                                   0, link->window, nullptr, GetModuleHandleW(nullptr), nullptr);
    Assert(link->editor != nullptr && link->arrows != nullptr);
    // The edit box's notifications reach the spin edit's own window, whose procedure hands
    // them to this link.
    SetWindowLongPtrW(link->editor, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(link.get()));
    // This makes the edit box the arrows' buddy, so their clicks change its text.
    SendMessageW(link->arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(link->editor), 0);
    return link;
}

}  // namespace

TSpinEdit::TSpinEdit(TWinControl& parent) : TControl(&parent, MakeSpinEdit(parent)) {
    TWidgetLink& link = Link();
    // The reference stays valid because the control owns the link on the heap. The arrows get the
    // system scroll-bar width, capped at the client width: a 60-pixel client with a 17-pixel
    // scroll bar gives the edit box 43 pixels.
    link.onResize = [&link] {
        RECT area{};
        GetClientRect(link.window, &area);
        const int arrowsWidth = std::min(int(GetSystemMetrics(SM_CXVSCROLL)), int(area.right));
        MoveWindow(link.editor, 0, 0, int(area.right) - arrowsWidth, int(area.bottom), TRUE);
        MoveWindow(link.arrows, int(area.right) - arrowsWidth, 0, arrowsWidth, int(area.bottom), TRUE);
    };
    link.onCommand = [this](WORD code) {
        if (code == EN_CHANGE && OnChange) TApplication::Guard(OnChange);
    };
    ApplyLimits();
    // A new spin edit shows 0, whatever its limits.
    SetText("0");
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
    // Equal minimum and maximum mean no limits: the arrows get the whole int range. Limits in
    // either order work, so min 10 and max 5 give the range 5 to 10.
    const bool limited = minValue_ != maxValue_;
    const int low = limited ? std::min(minValue_, maxValue_) : INT_MIN;
    const int high = limited ? std::max(minValue_, maxValue_) : INT_MAX;
    SendMessageW(Link().arrows, UDM_SETRANGE32, WPARAM(low), LPARAM(high));
}

int TSpinEdit::Clamp(int value) const {
    // This follows the same rule as ApplyLimits: equal limits leave the value unchanged.
    if (minValue_ == maxValue_) return value;
    return std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

int TSpinEdit::Value() const {
    // Blanks around the number are allowed; anything else makes the text not a number.
    const std::string text = Text();
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    const std::string trimmed = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    int read = 0;
    const char* end = trimmed.data() + trimmed.size();
    // from_chars rejects a leading '+', so it is skipped, but only before further text; a lone "+"
    // still fails.
    const char* begin = trimmed.data() + (trimmed.size() > 1 && trimmed[0] == '+' ? 1 : 0);
    const auto [rest, error] = std::from_chars(begin, end, read);
    const bool ok = !trimmed.empty() && error == std::errc() && rest == end;
    // A text that does not parse, such as "abc", or one out of int range, such as "99999999999",
    // gives minValue_, which is then clamped like any other value.
    return Clamp(ok ? read : minValue_);
}

void TSpinEdit::SetValue(int value) { SetText(std::to_string(Clamp(value))); }

std::string TSpinEdit::Text() const { return WideToUtf8(WindowText(Link().editor)); }

void TSpinEdit::SetText(const std::string& text) {
    // Equal text is not written again, so the edit box is not rewritten and gets no change from
    // this call.
    if (Text() != text) SetWindowTextUtf8(Link().editor, text);
}

// ---- TButton

TButton::TButton(TWinControl& parent)
    : TControl(&parent, MakeStandardControl(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON)) {
    Link().onCommand = [this](WORD code) {
        // The hook gets the notification code; only clicks call the handler, through Guard.
        if (code == BN_CLICKED && OnClick) TApplication::Guard(OnClick);
    };
}

void TButton::SetCaption(const std::string& caption) { SetWindowTextUtf8(WindowOf(*this), caption); }
std::string TButton::Caption() const { return WideToUtf8(WindowText(WindowOf(*this))); }

}  // namespace kzmv
