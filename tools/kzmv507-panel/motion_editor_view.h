#pragma once
// The panel's motion editor on screen: the open motion's file, its keys in a list (time, ease,
// pose, the motors each sets) and on a time line with the time cursor, the buttons and keys of
// every edit, and playing (from the cursor, the selection, looping). Selecting a key or moving
// the cursor poses the sliders and the figure to the motion there; the edits go to a
// TMotionEditor, and the sliders come from the panel around it (TEditorLink).
#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "motion_files/motion_player.h"
#include "tools/kzmv507-panel/motion_editor.h"
#include "tools/kzmv507-panel/send_throttle.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace kzmv {

class TTimeline;

// What the editor needs of the panel: its sliders, and the figure through it.
struct TEditorLink {
    std::function<TPose()> Sliders;
    // The sliders to the settings reached (motors not reached stay), the changed ones sent.
    std::function<void(const TMotionPose&)> ShowPose;
    // Settings a playing motion sends now; false while there is no figure window.
    std::function<bool(const std::vector<TMotorSetting>&)> Send;
    std::function<void(const QString&)> Status;
};

class TMotionEditorView : public QWidget {
public:
    TMotionEditorView(TEditorLink link, QWidget* parent = nullptr);
    ~TMotionEditorView() override;

    TMotionEditor& Editor() { return editor_; }
    // Runs an action of the user's and shows its outcome: the motion, the selection, the cursor,
    // what it did on the status line, or why it could not.
    void Do(const std::function<void()>& action);

    // Without dialogs: false with the reason in `problem`.
    bool Open(const QString& path, QString& problem);
    bool SaveAs(const QString& path, QString& problem);
    // Asks whether to save the unsaved changes first; false when the user cancels.
    bool MayDiscard();

    // Playing: from the cursor to the end, or the selected keys' span; looping as the Loop box
    // says. Another call, or Stop, stops it.
    void PlayFromCursor();
    void PlaySelection();
    bool Playing() const { return player_ != nullptr; }
    void Stop(const QString& why);

    // For the tests, which act on them as a user does.
    QTableWidget* KeyList() const { return keys_; }
    TTimeline* Timeline() const { return timeline_; }
    QSpinBox* TimeBox() const { return time_; }
    QSpinBox* GapBox() const { return gap_; }
    QComboBox* EaseBox() const { return ease_; }
    QComboBox* PoseBox() const { return pose_; }
    QCheckBox* LoopBox() const { return loop_; }
    QLabel* TitleLabel() const { return title_; }

private:
    TEditorLink link_;
    TMotionEditor editor_;
    QLabel* title_ = nullptr;
    QTableWidget* keys_ = nullptr;
    TTimeline* timeline_ = nullptr;
    QSpinBox* time_ = nullptr;
    QSpinBox* gap_ = nullptr;
    QComboBox* ease_ = nullptr;
    QComboBox* pose_ = nullptr;
    QCheckBox* loop_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* playSelection_ = nullptr;
    // Scrubbing: the cursor's pose is sent at most once a frame, and where it ends always.
    TSendThrottle scrub_{std::chrono::milliseconds(33)};
    QTimer* scrubTimer_ = nullptr;
    std::unique_ptr<TMotionPlayer> player_;
    std::chrono::steady_clock::time_point playStart_;  // the motion's time 0 on the clock
    std::int32_t playFrom_ = 0;
    std::optional<std::int32_t> playTo_;
    QTimer* playTimer_ = nullptr;

    QWidget* BuildFileRow();
    QWidget* BuildKeyButtons();
    QWidget* BuildKeyFields();
    QWidget* BuildPlayRow();
    // Everything shown from the editor's state, without sending anything.
    void Refresh();
    void SelectFromList();
    // Selects these keys as the user did: the figure goes to the first.
    void Select(const std::vector<int>& keys);
    void ShowCursorPose();
    void Scrub(std::int32_t timeMs, bool released);
    void OpenWithDialog();
    void SaveWithDialog(bool choose);
    void ChoosePoseLibrary();
    void Play(std::int32_t fromMs, std::optional<std::int32_t> toMs);
    void PlayDueSteps();
};

}  // namespace kzmv
