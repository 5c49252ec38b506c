#pragma once
// The slider panel: a row per motor, grouped by body part, that sends commands to the figure
// window as a slider moves (paced to the window's frame rate, the last value always sent) and
// follows what the window has received (its published motor state), so commands from other
// programs show too. It waits for the figure window, and finds it again after it closed and
// opened anew. Above the sliders, the motion editor (motion_editor_view.h) edits a motion with
// them and plays it on the same timeline as kzmv507-motor --play.
#include <QString>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "motion_files/motion_schedule.h"
#include "tools/kzmv507-panel/pose_file.h"
#include "tools/kzmv507-panel/send_throttle.h"

class QCloseEvent;
class QLabel;
class QSlider;
class QSpinBox;
class QTimer;

namespace kzmv507 {
class FigureClient;
}

namespace kzmv {

class TMotionEditorView;

class TMotorPanel : public QWidget {
public:
    // `displayName`: the X display of the figure window; `windowId`: follow this window
    // instead of searching (0 searches by class).
    TMotorPanel(const std::string& displayName, unsigned long windowId, QWidget* parent = nullptr);
    ~TMotorPanel() override;

    // None for the motors without a channel.
    QSlider* Slider(int motor) const { return rows_[std::size_t(motor)].slider; }
    QSpinBox* Box(int motor) const { return rows_[std::size_t(motor)].box; }
    // The setting the window last received for a motor with a channel, "-" before the first.
    QString ReceivedText(int motor) const;
    QString StatusText() const;
    // The window followed, 0 while it waits for one.
    unsigned long FollowedWindow() const { return window_; }

    // The panel's sliders as a pose, every motor with a channel.
    TPose PanelPose() const;
    // Moves the sliders of the pose's motors and sends those settings.
    void ApplyPose(const TPose& pose);
    void SendAll();
    void JointsToCentre();
    void StartUpPose();
    void CopyCommandLine();
    // Without a dialog; false with the reason in `problem`.
    bool SavePose(const QString& path, QString& problem) const;
    bool LoadPose(const QString& path, QString& problem);
    // The sliders to the settings reached (motors not reached stay), the changed ones sent.
    void ShowPose(const TMotionPose& pose);
    TMotionEditorView& Editor() const { return *editor_; }

protected:
    // Asks before unsaved changes of the motion are lost.
    void closeEvent(QCloseEvent* event) override;

private:
    struct TRow {
        QSlider* slider = nullptr;
        QSpinBox* box = nullptr;
        QLabel* received = nullptr;
        TSendThrottle throttle{std::chrono::milliseconds(33)};
        bool sentRecently = false;
    };

    QWidget* BuildRows();
    QWidget* BuildButtons();
    void UserMoved(int motor, int value);
    void Send(int motor, std::int32_t setting);
    void SendWaitingValues();
    void Follow();
    void FindWindow();
    void LoseWindow(const QString& why);
    void ShowState(std::uint32_t handled, const std::array<std::int32_t, MotorMapSize>& settings);
    void SetStatus(const QString& text);

    std::unique_ptr<kzmv507::FigureClient> client_;
    unsigned long wantedWindow_;
    unsigned long window_ = 0;
    std::optional<std::uint32_t> lastHandled_;
    // Commands this panel sent that the window has not yet counted: while there are any, the
    // sliders of the motors sent are not moved back to an older state.
    std::uint32_t unconfirmed_ = 0;
    std::chrono::steady_clock::time_point lastSend_{};
    int searchCountdown_ = 0;
    std::array<TRow, MotorMapSize> rows_{};
    QLabel* status_ = nullptr;
    QTimer* followTimer_ = nullptr;
    QTimer* sendTimer_ = nullptr;
    TMotionEditorView* editor_ = nullptr;
};

}  // namespace kzmv
