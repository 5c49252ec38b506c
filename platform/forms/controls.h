#pragma once
// The visual controls of a form: panels, labels, edit boxes, check box, spin edit, button.
// Each control is made inside a parent (the form or a panel) at design pixels relative to it;
// the parent lays out the aligned ones whenever its size changes. Event handlers are plain
// function fields: a control made and set up before its handlers are attached calls nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/form_types.h"

namespace kzmv {

struct TWidgetLink;
class TWinControl;

class TControl {
public:
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TWinControl* Parent() const { return parent_; }

    // Position and size inside the parent, in pixels.
    void SetBounds(int left, int top, int width, int height);
    void SetWidth(int width);
    void SetHeight(int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    void SetAlign(TAlign align);
    TAlign Align() const { return align_; }

    // Visible as set for this control; a visible control inside a hidden parent is not seen.
    void SetVisible(bool visible);
    bool Visible() const;

    // Children that set no font of their own take their parent's.
    void SetFont(const TFont& font);

    TWidgetLink& Link() const { return *link_; }

protected:
    // `link` carries the widget; `parent` is empty only for a form.
    TControl(TWinControl* parent, std::unique_ptr<TWidgetLink> link);

private:
    friend class TWinControl;
    // Sets the bounds without asking the parent to lay out again (the layout's own moves).
    void Place(int left, int top, int width, int height);
    TWinControl* parent_;
    std::unique_ptr<TWidgetLink> link_;
    TAlign align_ = TAlign::alNone;
};

// A control that holds others and lays out the aligned ones.
class TWinControl : public TControl {
public:
    ~TWinControl() override;
    void SetColor(TColor color);
    // The area children are laid out in, in pixels.
    int ClientWidth() const;
    int ClientHeight() const;
    // Places the aligned visible children (in the order they were made within each alignment).
    void Realign();

protected:
    TWinControl(TWinControl* parent, std::unique_ptr<TWidgetLink> link);

private:
    friend class TControl;
    std::vector<TControl*> children_;  // not owned; each control removes itself
};

class TPanel : public TWinControl {
public:
    // Flat (no bevel), in the system's button-face colour.
    explicit TPanel(TWinControl& parent);
};

class TLabel : public TControl {
public:
    enum class TAlignment { taLeftJustify, taCenter, taRightJustify };
    explicit TLabel(TWinControl& parent);
    // CR LF and LF both break the line. An unaligned label sizes itself to its caption.
    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }
    void SetAlignment(TAlignment alignment);

private:
    void FitToCaption();
    std::string caption_;
};

class TEdit : public TControl {
public:
    explicit TEdit(TWinControl& parent);
    void SetText(const std::string& text);
    std::string Text() const;
};

class TCheckBox : public TControl {
public:
    explicit TCheckBox(TWinControl& parent);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    // A change of the checked state, by the user or by SetChecked, calls OnClick.
    void SetChecked(bool checked);
    bool Checked() const;
    std::function<void()> OnClick;
};

// An edit box for a whole number with up and down arrows.
class TSpinEdit : public TControl {
public:
    explicit TSpinEdit(TWinControl& parent);
    // MinValue == MaxValue (both 0 by default) means no limits.
    void SetMinValue(int value);
    void SetMaxValue(int value);
    int MinValue() const { return minValue_; }
    int MaxValue() const { return maxValue_; }
    // The text read as a whole number, MinValue if it is not one, then kept within the limits.
    int Value() const;
    // Writes the value, kept within the limits, as text.
    void SetValue(int value);
    std::string Text() const;
    void SetText(const std::string& text);
    // Any change of the text, by the user or by code, calls OnChange.
    std::function<void()> OnChange;

private:
    int Clamp(int value) const;
    void ApplyLimits();
    int minValue_ = 0;
    int maxValue_ = 0;
};

class TButton : public TControl {
public:
    explicit TButton(TWinControl& parent);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    std::function<void()> OnClick;
};

}  // namespace kzmv
