/*
 * Draws the motion's time line and turns mouse and key input into the callbacks. SetKeys and
 * SetCursor store what to show, XOf and TimeAt map between milliseconds and pixels across the
 * width less a margin at each end, and KeyAt finds the tick under a press. A press either starts a
 * cursor drag or picks a tick. Moves then report cursor times or preview the tick's new time. The
 * release reports the cursor's final time, a click on a key, or the key's dragged time.
 */
#include "tools/kzmv507-panel/timeline.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kzmv {

namespace {

constexpr int Margin = 10;     // room for a tick at either end
constexpr int TickRadius = 5;  // a key's tick, and how near a press must be to take it
constexpr int DragStart = 3;   // pixels a tick must move to be a drag rather than a click
// A dragged key lands on a multiple of this many milliseconds.
constexpr std::int32_t DragStepMs = 10;

}  // namespace

TTimeline::TTimeline(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName("Time line: keys and the time cursor");
    setToolTip(
        "The keys and the time cursor: drag to pose the figure at any time, press a key's tick to\n"
        "select it (Ctrl or Shift adds it), drag a tick to move the key. Left and Right move the\n"
        "cursor by 10 ms, with Shift by 100 ms.");
}

QSize TTimeline::sizeHint() const { return {600, 60}; }
QSize TTimeline::minimumSizeHint() const { return {200, 60}; }

void TTimeline::SetKeys(std::vector<std::int32_t> timesMs, std::vector<bool> selected, std::int32_t lengthMs) {
    times_ = std::move(timesMs);
    selected_ = std::move(selected);
    // A length of at least 1 keeps XOf and TimeAt from dividing by zero.
    length_ = std::max(lengthMs, 1);
    update();
}

void TTimeline::SetCursor(std::int32_t timeMs) {
    // The cursor stays within 0..length, so callers may pass times beyond either end.
    cursor_ = std::clamp(timeMs, 0, length_);
    update();
}

int TTimeline::XOf(std::int32_t timeMs) const {
    const int span = std::max(width() - 2 * Margin, 1);
    // Worked case: width 620 gives a span of 600, and with length 2000 the time 500 lands at 10 +
    // 500*600/2000 = 160. The 64-bit product keeps long motions from overflowing.
    return Margin + static_cast<int>(std::int64_t(timeMs) * span / length_);
}

std::int32_t TTimeline::TimeAt(int x) const {
    const int span = std::max(width() - 2 * Margin, 1);
    // This is the inverse of XOf, rounded to the nearest millisecond: x 160 with span 600 and
    // length 2000 gives (150*2000 + 300)/600 = 500. Points in the margins clamp to 0 or to the
    // length.
    return std::clamp(static_cast<std::int32_t>((std::int64_t(x - Margin) * length_ + span / 2) / span), 0, length_);
}

// Below the scale, above the cursor's time.
int TTimeline::KeyY() const { return height() / 2; }

std::optional<int> TTimeline::KeyAt(QPoint point) const {
    // Only presses within TickRadius+3 pixels of the tick row, measured vertically, can take a
    // key.
    if (std::abs(point.y() - KeyY()) > TickRadius + 3) return std::nullopt;
    std::optional<int> nearest;
    // Starting at TickRadius+1 means a tick must lie within TickRadius pixels horizontally. When
    // several ticks qualify, the nearest wins, and the first one wins a tie.
    int best = TickRadius + 1;
    for (std::size_t i = 0; i < times_.size(); ++i) {
        const int distance = std::abs(XOf(times_[i]) - point.x());
        if (distance < best) best = distance, nearest = int(i);
    }
    return nearest;
}

void TTimeline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    const int y = KeyY();
    // A scale along the top, so that a time can be found without moving the cursor there: the
    // first of 10, 20, 50, 100, ... ms whose marks stand 60 pixels apart or more.
    std::int64_t scale = 10;
    // The scale steps through 10, 20, 50, 100, 200, 500, 1000: every third step multiplies by 2.5
    // and the others double. The loop stops once the scale reaches the length, so a short motion
    // can keep marks closer than 60 pixels.
    for (int i = 0; XOf(std::int32_t(scale)) - XOf(0) < 60 && scale < length_; ++i)
        scale = i % 3 == 1 ? scale / 2 * 5 : scale * 2;
    painter.setPen(colours.color(QPalette::PlaceholderText));
    const int labelBase = fontMetrics().ascent();
    for (std::int64_t t = 0; t <= length_; t += scale) {
        const int x = XOf(std::int32_t(t));
        painter.drawLine(x, labelBase + 2, x, labelBase + 5);
        const QString label = QString::number(t);
        const int labelWidth = fontMetrics().horizontalAdvance(label);
        // Labels are clamped inside the widget so the first and last ones are not cut at the
        // edges.
        painter.drawText(std::clamp(x - labelWidth / 2, 0, width() - labelWidth), labelBase, label);
    }
    painter.setPen(QPen(colours.color(QPalette::Mid), 2));
    painter.drawLine(XOf(0), y, XOf(length_), y);
    const auto tick = [&](std::int32_t time, bool filled, const QColor& colour) {
        QPainterPath diamond;
        const int x = XOf(time);
        diamond.moveTo(x, y - TickRadius);
        diamond.lineTo(x + TickRadius, y);
        diamond.lineTo(x, y + TickRadius);
        diamond.lineTo(x - TickRadius, y);
        diamond.closeSubpath();
        painter.setPen(QPen(colour, 1.5));
        painter.fillPath(diamond, filled ? colour : colours.color(QPalette::Base));
        painter.drawPath(diamond);
    };
    for (std::size_t i = 0; i < times_.size(); ++i)
        tick(times_[i], i < selected_.size() && selected_[i], colours.color(QPalette::Highlight));
    // A dragged tick is previewed hollow, in the Dark colour, at its new time, while the key's own
    // tick stays where it was until the release.
    if (draggedTo_) tick(*draggedTo_, false, colours.color(QPalette::Dark));
    // The cursor: a line across, with its time beside it.
    const int x = XOf(cursor_);
    painter.setPen(QPen(QColor(200, 30, 30), 2));
    // The cursor line stops above the bottom so the time text below it stays clear.
    painter.drawLine(x, 2, x, height() - 14);
    painter.setPen(colours.color(QPalette::Text));
    const QString time = QString("%1 ms").arg(cursor_);
    const int textWidth = fontMetrics().horizontalAdvance(time);
    painter.drawText(std::clamp(x - textWidth / 2, 0, width() - textWidth), height() - 2, time);
    if (hasFocus()) {
        painter.setPen(QPen(colours.color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// All cursor input goes through here. CursorMoved fires on every change with the clamped time, and
// CursorReleased fires only for final moves such as a release or a key press.
void TTimeline::MoveCursor(std::int32_t timeMs, bool released) {
    SetCursor(timeMs);
    if (CursorMoved) CursorMoved(cursor_);
    if (released && CursorReleased) CursorReleased(cursor_);
}

void TTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressX_ = event->position().toPoint().x();
    pressedKey_ = KeyAt(event->position().toPoint());
    draggedTo_.reset();
    // A press away from every tick drags the cursor and moves it at once.
    draggingCursor_ = !pressedKey_;
    if (draggingCursor_) MoveCursor(TimeAt(pressX_), false);
}

void TTimeline::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (draggingCursor_) {
        MoveCursor(TimeAt(x), false);
    } else if (pressedKey_ && std::abs(x - pressX_) >= DragStart) {
        // The preview starts only after the pointer has moved DragStart pixels, so a slight wobble
        // still counts as a click. It rounds to the nearest 10 ms: 1234 previews 1230 and 1235
        // previews 1240.
        draggedTo_ = (TimeAt(x) + DragStepMs / 2) / DragStepMs * DragStepMs;
        update();
    }
}

void TTimeline::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (draggingCursor_) {
        draggingCursor_ = false;
        MoveCursor(TimeAt(event->position().toPoint().x()), true);
        return;
    }
    if (!pressedKey_) return;
    const int key = *pressedKey_;
    pressedKey_.reset();
    // A tick that never moved far enough counts as a click, and add is true while Ctrl or Shift is
    // held.
    if (draggedTo_) {
        const std::int32_t to = *draggedTo_;
        draggedTo_.reset();
        update();
        // The preview is cleared and a repaint is asked for before the callback runs.
        if (KeyDragged) KeyDragged(key, to);
    } else if (KeyClicked) {
        KeyClicked(key, (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0);
    }
}

void TTimeline::keyPressEvent(QKeyEvent* event) {
    const std::int32_t step = (event->modifiers() & Qt::ShiftModifier) != 0 ? 100 : 10;
    switch (event->key()) {
        case Qt::Key_Left: MoveCursor(cursor_ - step, true); break;
        case Qt::Key_Right: MoveCursor(cursor_ + step, true); break;
        case Qt::Key_Home: MoveCursor(0, true); break;
        case Qt::Key_End: MoveCursor(length_, true); break;
        // Other keys are passed to QWidget and return before the accept below.
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

}  // namespace kzmv
