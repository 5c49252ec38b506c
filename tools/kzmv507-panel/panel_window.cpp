#include "tools/kzmv507-panel/panel_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "client/kzmv507_client.h"
#include "core/exceptions.h"
#include "motion_files/motion_editing.h"
#include "motion_files/motion_format.h"

namespace kzmv {

namespace {

constexpr std::chrono::milliseconds FollowInterval(50);
// The search for a window runs every tenth follow step: twice a second.
constexpr int SearchEvery = 10;

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString ToolTipOf(const TMotorDescription& d) {
    QString tip = Text(d.Name) + "\n" + QString::fromStdString(TargetText(d)) + "\n0: " + Text(d.AtZero) +
                  "\n127: " + Text(d.AtCentre) + "\n255: " + Text(d.AtFull);
    if (!d.Note.empty()) tip += "\n" + Text(d.Note);
    return tip;
}

}  // namespace

TMotorPanel::TMotorPanel(const std::string& displayName, unsigned long windowId, QWidget* parent)
    : QWidget(parent), client_(std::make_unique<kzmv507::FigureClient>(displayName)), wantedWindow_(windowId) {
    setWindowTitle("kzmv507 panel");
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);
    auto* scroll = new QScrollArea(this);
    auto* area = new QWidget;
    BuildRows(*area);
    scroll->setWidget(area);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    layout->addWidget(BuildButtons());

    followTimer_ = new QTimer(this);
    connect(followTimer_, &QTimer::timeout, this, [this] { Follow(); });
    followTimer_->start(FollowInterval);
    sendTimer_ = new QTimer(this);
    connect(sendTimer_, &QTimer::timeout, this, [this] { SendWaitingValues(); });
    sendTimer_->start(std::chrono::milliseconds(10));
    playTimer_ = new QTimer(this);
    playTimer_->setTimerType(Qt::PreciseTimer);
    playTimer_->setSingleShot(true);
    connect(playTimer_, &QTimer::timeout, this, [this] { PlayDueSteps(); });
    if (!client_->Connected())
        SetStatus("Cannot open the X display.");
    else
        FindWindow();
}

TMotorPanel::~TMotorPanel() = default;

void TMotorPanel::BuildRows(QWidget& area) {
    // Two columns of groups: the limbs on the left, the rest on the right.
    auto* columns = new QHBoxLayout(&area);
    QVBoxLayout* column[2] = {new QVBoxLayout, new QVBoxLayout};
    columns->addLayout(column[0], 1);
    columns->addLayout(column[1], 1);
    int nameWidth = 0;
    for (const TMotorDescription& d : MotorMap)
        nameWidth = std::max(nameWidth, area.fontMetrics().horizontalAdvance("00  " + Text(d.Name)));
    for (int part = 0; part < BodyPartCount; ++part) {
        const auto bodyPart = static_cast<TBodyPart>(part);
        if (bodyPart == TBodyPart::None) {
            auto* none = new QLabel("Motors 4, 22 and 23 have no channel: they do nothing.");
            none->setContentsMargins(8, 8, 8, 8);
            column[1]->addWidget(none);
            continue;
        }
        auto* group = new QGroupBox(Text(BodyPartName(bodyPart)));
        auto* grid = new QGridLayout(group);
        grid->setColumnStretch(1, 1);
        int line = 0;
        for (int motor = 0; motor < MotorMapSize; ++motor) {
            const TMotorDescription& d = MotorMap[std::size_t(motor)];
            if (d.Part != bodyPart) continue;
            TRow& row = rows_[std::size_t(motor)];
            auto* name = new QLabel(QString("%1  %2").arg(motor, 2).arg(Text(d.Name)));
            // One width for the names of a column, so its sliders line up across the groups.
            name->setMinimumWidth(nameWidth);
            name->setToolTip(ToolTipOf(d));
            grid->addWidget(name, line, 0);
            row.slider = new QSlider(Qt::Horizontal);
            row.slider->setRange(0, 255);
            row.slider->setMinimumWidth(100);
            row.slider->setPageStep(16);
            row.slider->setValue(d.StartUpSetting);
            row.slider->setAccessibleName(Text(d.Name));
            row.box = new QSpinBox;
            row.box->setRange(0, 255);
            row.box->setValue(d.StartUpSetting);
            row.received = new QLabel("-");
            row.received->setMinimumWidth(QFontMetrics(row.received->font()).horizontalAdvance("received 255 "));
            row.received->setToolTip("The setting the figure window last received");
            name->setBuddy(row.slider);
            grid->addWidget(row.slider, line, 1);
            grid->addWidget(row.box, line, 2);
            grid->addWidget(row.received, line, 3);
            ++line;
            connect(row.slider, &QSlider::valueChanged, this, [this, motor](int value) {
                const QSignalBlocker block(rows_[std::size_t(motor)].box);
                rows_[std::size_t(motor)].box->setValue(value);
                UserMoved(motor, value);
            });
            connect(row.box, &QSpinBox::valueChanged, this,
                    [this, motor](int value) { rows_[std::size_t(motor)].slider->setValue(value); });
            connect(row.slider, &QSlider::sliderReleased, this, [this, motor] {
                TRow& r = rows_[std::size_t(motor)];
                if (const auto value = r.throttle.Finish(TSendThrottle::TClock::now())) Send(motor, *value);
            });
        }
        column[part < int(TBodyPart::Body) ? 0 : 1]->addWidget(group);
    }
    column[0]->addStretch();
    column[1]->addStretch();
}

QWidget* TMotorPanel::BuildButtons() {
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    const auto add = [&](const QString& caption, const QString& tip, const QKeySequence& keys, auto action) {
        auto* button = new QPushButton(caption, bar);
        button->setToolTip(keys.isEmpty() ? tip : tip + " (" + keys.toString(QKeySequence::NativeText) + ")");
        connect(button, &QPushButton::clicked, this, action);
        if (!keys.isEmpty()) connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
        layout->addWidget(button);
        return button;
    };
    add("&Joints to 127", "Every joint motor to 127 (the upper arms then hang down)", QKeySequence(),
        [this] { JointsToCentre(); });
    add("S&tart-up pose", "The settings nearest the pose the figure starts in", QKeySequence(),
        [this] { StartUpPose(); });
    add("Send &all", "Send every motor's setting", QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { SendAll(); });
    add("&Save pose...", "Save the sliders as a pose file", QKeySequence::Save, [this] {
        const QString path = QFileDialog::getSaveFileName(this, "Save pose", "pose.txt", "Poses (*.txt);;All (*)");
        QString problem;
        if (!path.isEmpty() && !SavePose(path, problem)) QMessageBox::warning(this, "Save pose", problem);
    });
    add("&Load pose...", "Load a pose file and send it", QKeySequence::Open, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Load pose", QString(), "Poses (*.txt);;All (*)");
        QString problem;
        if (!path.isEmpty() && !LoadPose(path, problem)) QMessageBox::warning(this, "Load pose", problem);
    });
    add("&Copy command line", "Copy the pose as a kzmv507-motor command",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { CopyCommandLine(); });
    keyGap_ = new QSpinBox(bar);
    keyGap_->setRange(1, 60000);
    keyGap_->setValue(500);
    keyGap_->setSuffix(" ms");
    keyGap_->setToolTip("The time from the motion's last key to the key added");
    layout->addWidget(keyGap_);
    add("Add as &key...", "Append the sliders as a key to a motion file (the first time, choose the file)",
        QKeySequence(Qt::CTRL | Qt::Key_K), [this] {
            if (motionPath_.isEmpty())
                motionPath_ = QFileDialog::getSaveFileName(this, "Add the pose to a motion", "pose.motion",
                                                           "Motions (*.motion);;All (*)", nullptr,
                                                           QFileDialog::DontConfirmOverwrite);
            QString problem;
            if (!motionPath_.isEmpty() && !AddPoseToMotion(motionPath_, keyGap_->value(), problem))
                QMessageBox::warning(this, "Add as key", problem);
        });
    playButton_ = add(
        "&Play motion...", "Play a motion file; while it plays, stop it", QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
            if (PlayingMotion()) return StopMotion();
            const QString path =
                QFileDialog::getOpenFileName(this, "Play motion", motionPath_, "Motions (*.motion);;All (*)");
            QString problem;
            if (!path.isEmpty() && !PlayMotion(path, problem)) QMessageBox::warning(this, "Play motion", problem);
        });
    return bar;
}

QString TMotorPanel::ReceivedText(int motor) const {
    const QString text = rows_[std::size_t(motor)].received->text();
    return text.startsWith("received ") ? text.mid(9) : text;
}

QString TMotorPanel::StatusText() const { return status_->text(); }

void TMotorPanel::SetStatus(const QString& text) { status_->setText(text); }

TPose TMotorPanel::PanelPose() const {
    TPose pose;
    for (int motor = 0; motor < MotorMapSize; ++motor)
        if (HasChannel(MotorMap[std::size_t(motor)]))
            pose[std::size_t(motor)] = rows_[std::size_t(motor)].slider->value();
    return pose;
}

void TMotorPanel::ApplyPose(const TPose& pose) {
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        const auto& setting = pose[std::size_t(motor)];
        if (!setting || !HasChannel(MotorMap[std::size_t(motor)])) continue;
        TRow& row = rows_[std::size_t(motor)];
        const QSignalBlocker blockSlider(row.slider), blockBox(row.box);
        row.slider->setValue(*setting);
        row.box->setValue(*setting);
        // A dragged value still waiting for its turn is older than the pose: it must not follow it.
        row.throttle.Finish(TSendThrottle::TClock::now());
        Send(motor, *setting);
    }
}

void TMotorPanel::SendAll() { ApplyPose(PanelPose()); }

void TMotorPanel::JointsToCentre() {
    TPose pose;
    for (int motor = 0; motor < MotorMapSize; ++motor)
        if (MotorMap[std::size_t(motor)].Bone >= 0) pose[std::size_t(motor)] = 127;
    ApplyPose(pose);
}

void TMotorPanel::StartUpPose() {
    TPose pose;
    for (int motor = 0; motor < MotorMapSize; ++motor)
        if (HasChannel(MotorMap[std::size_t(motor)]))
            pose[std::size_t(motor)] = MotorMap[std::size_t(motor)].StartUpSetting;
    ApplyPose(pose);
}

void TMotorPanel::CopyCommandLine() {
    QApplication::clipboard()->setText(QString::fromStdString(PoseCommandLine(PanelPose())));
    SetStatus("Copied: " + QApplication::clipboard()->text());
}

bool TMotorPanel::SavePose(const QString& path, QString& problem) const {
    QFile file(path);
    const std::string text = FormatPose(PanelPose());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        problem = "Cannot write " + path + ": " + file.errorString();
        return false;
    }
    return true;
}

bool TMotorPanel::LoadPose(const QString& path, QString& problem) {
    QFile file(path);
    // A pose is a few hundred bytes; anything far larger is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
        problem = "Cannot read " + path + (file.isOpen() ? ": too large for a pose" : ": " + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    try {
        ApplyPose(ParsePose(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    } catch (const EConvertError& error) {
        problem = path + ", " + QString::fromStdString(error.Message());
        return false;
    }
    return true;
}

bool TMotorPanel::AddPoseToMotion(const QString& path, int gapMs, QString& problem) {
    QFile file(path);
    QByteArray bytes;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(LargestMotionFile)) {
            problem = "Cannot read " + path + (file.isOpen() ? ": too large for a motion" : ": " + file.errorString());
            return false;
        }
        bytes = file.readAll();
        file.close();
    }
    std::string text;
    try {
        TMotionDocument document =
            TMotionDocument::Read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        TObservedPose pose;
        const TPose sliders = PanelPose();
        std::copy(sliders.begin(), sliders.end(), pose.begin());
        document.AppendPose(pose, gapMs);
        text = document.Text();
    } catch (const Exception& error) {
        problem = path + ", " + QString::fromStdString(error.Message());
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        problem = "Cannot write " + path + ": " + file.errorString();
        return false;
    }
    motionPath_ = path;
    SetStatus("Key added to " + path);
    return true;
}

bool TMotorPanel::PlayMotion(const QString& path, QString& problem) {
    TMotion motion;
    try {
        motion = ReadMotionFile(path.toStdString());
    } catch (const Exception& error) {
        problem = path + ": " + QString::fromStdString(error.Message());
        return false;
    }
    if (window_ == 0) {
        problem = "Not played: waiting for the figure window.";
        return false;
    }
    player_ = std::make_unique<TMotionPlayer>(motion, PlaybackOf(motion), std::chrono::steady_clock::now());
    playing_ = path;
    if (playButton_ != nullptr) playButton_->setText("Stop &motion");
    SetStatus("Playing " + path);
    PlayDueSteps();
    return true;
}

void TMotorPanel::StopMotion() {
    if (!player_) return;
    player_.reset();
    playTimer_->stop();
    if (playButton_ != nullptr) playButton_->setText("&Play motion...");
    SetStatus("Stopped " + playing_);
}

void TMotorPanel::PlayDueSteps() {
    if (!player_) return;
    // The player keeps the timeline: steps that came due while the panel was busy are merged.
    for (const TMotorSetting& s : player_->TakeDue(std::chrono::steady_clock::now())) {
        if (window_ == 0) return StopMotion();
        Send(s.Motor, s.Setting);
    }
    const auto due = player_->NextDue();
    if (!due) {
        StopMotion();
        SetStatus("Played " + playing_);
        return;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
    playTimer_->start(std::max(wait, std::chrono::milliseconds(0)));
}

void TMotorPanel::UserMoved(int motor, int value) {
    if (const auto due = rows_[std::size_t(motor)].throttle.Offer(value, TSendThrottle::TClock::now()))
        Send(motor, *due);
}

void TMotorPanel::SendWaitingValues() {
    const auto now = TSendThrottle::TClock::now();
    for (int motor = 0; motor < MotorMapSize; ++motor)
        if (const auto due = rows_[std::size_t(motor)].throttle.Due(now)) Send(motor, *due);
}

void TMotorPanel::Send(int motor, std::int32_t setting) {
    if (window_ == 0) {
        SetStatus("Not sent: waiting for the figure window.");
        return;
    }
    if (!client_->SendMotorCommand(motor, setting) || !client_->Flush()) {
        LoseWindow(QString::fromStdString(client_->ErrorText()));
        return;
    }
    rows_[std::size_t(motor)].sentRecently = true;
    ++unconfirmed_;
    lastSend_ = std::chrono::steady_clock::now();
}

void TMotorPanel::FindWindow() {
    const bool found = wantedWindow_ != 0 ? client_->UseWindow(wantedWindow_) : client_->FindWindow();
    if (!found) {
        window_ = 0;
        SetStatus(wantedWindow_ != 0
                      ? QString::fromStdString(client_->ErrorText()) + "; waiting for it."
                      : QString("Waiting for the figure window (class %1)...").arg(kzmv507::FigureWindowClass));
        return;
    }
    window_ = client_->Window();
    lastHandled_.reset();
    unconfirmed_ = 0;
    const auto others = wantedWindow_ != 0 ? 0 : client_->FigureWindows().size() - 1;
    SetStatus(QString("Following figure window %1").arg(QString::fromStdString(kzmv507::WindowIdText(window_))) +
              (others > 0 ? QString(" (one of %1; choose with --window ID)").arg(others + 1) : QString(".")));
}

void TMotorPanel::LoseWindow(const QString& why) {
    window_ = 0;
    lastHandled_.reset();
    for (TRow& row : rows_)
        if (row.received != nullptr) row.received->setText("-");
    SetStatus(why + " Waiting for the figure window...");
    searchCountdown_ = SearchEvery;
}

void TMotorPanel::Follow() {
    if (!client_->Connected()) return;
    if (window_ == 0) {
        if (--searchCountdown_ <= 0) {
            searchCountdown_ = SearchEvery;
            FindWindow();
        }
        return;
    }
    const std::optional<kzmv507::MotorState> state = client_->GetMotorState();
    if (!state) {
        LoseWindow(QString::fromStdString(client_->ErrorText()) + ".");
        return;
    }
    if (lastHandled_ && *lastHandled_ == state->Handled && unconfirmed_ == 0) return;
    ShowState(state->Handled, state->Settings);
}

void TMotorPanel::ShowState(std::uint32_t handled, const std::array<std::int32_t, MotorMapSize>& settings) {
    // The first state of a window tells nothing about what it handled since the panel's sends.
    const std::uint32_t newlyHandled = lastHandled_ ? handled - *lastHandled_ : 0;
    unconfirmed_ = newlyHandled >= unconfirmed_ ? 0 : unconfirmed_ - newlyHandled;
    // Counts that cannot be matched (the window's first state already held the sends) end after
    // a quiet second; the window publishes many times a second.
    if (std::chrono::steady_clock::now() - lastSend_ > std::chrono::seconds(1)) unconfirmed_ = 0;
    lastHandled_ = handled;
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        const TMotorDescription& d = MotorMap[std::size_t(motor)];
        TRow& row = rows_[std::size_t(motor)];
        if (!HasChannel(d)) continue;
        const std::int32_t setting = settings[std::size_t(motor)];
        const bool set = setting != kzmv507::MotorSettingNotSet;
        row.received->setText(set ? QString("received %1").arg(setting) : QString("-"));
        if (unconfirmed_ == 0) row.sentRecently = false;
        // A slider in the user's hand, or one whose commands the window has not yet counted, stays.
        if (row.slider->isSliderDown() || row.throttle.Waiting() || row.sentRecently) continue;
        const int shown = set ? std::clamp(setting, 0, 255) : d.StartUpSetting;
        const QSignalBlocker blockSlider(row.slider), blockBox(row.box);
        row.slider->setValue(shown);
        row.box->setValue(shown);
    }
}

}  // namespace kzmv
