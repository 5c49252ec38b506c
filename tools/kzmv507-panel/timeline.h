#pragma once
// The motion's time line in the panel: a tick a key (the selected ones filled), and the time
// cursor. Pressing or dragging on it moves the cursor; pressing a tick selects its key (Ctrl or
// Shift adds it), and dragging a tick moves the key in time. With the keyboard: Left and Right
// move the cursor by 10 ms (with Shift by 100 ms), Home and End to the ends. It keeps no motion
// of its own: the editor sets what it shows and hears what the user did through the callbacks.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kzmv {

class TTimeline : public QWidget {
public:
    explicit TTimeline(QWidget* parent = nullptr);

    // The keys' times, which of them are selected, and the motion's length.
    void SetKeys(std::vector<std::int32_t> timesMs, std::vector<bool> selected, std::int32_t lengthMs);
    void SetCursor(std::int32_t timeMs);
    std::int32_t Cursor() const { return cursor_; }
    // Where a time is drawn, in the widget's own pixels.
    int XOf(std::int32_t timeMs) const;
    int KeyY() const;

    std::function<void(std::int32_t timeMs)> CursorMoved;     // on every move of a drag
    std::function<void(std::int32_t timeMs)> CursorReleased;  // where a drag or a key ended
    std::function<void(int key, bool add)> KeyClicked;
    std::function<void(int key, std::int32_t timeMs)> KeyDragged;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<std::int32_t> times_;
    std::vector<bool> selected_;
    std::int32_t length_ = 1000;
    std::int32_t cursor_ = 0;
    std::optional<int> pressedKey_;
    int pressX_ = 0;
    std::optional<std::int32_t> draggedTo_;  // where a dragged key would go
    bool draggingCursor_ = false;

    std::int32_t TimeAt(int x) const;
    std::optional<int> KeyAt(QPoint point) const;
    void MoveCursor(std::int32_t timeMs, bool released);
};

}  // namespace kzmv
