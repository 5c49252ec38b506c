/*
 * Connects the motor sliders to a figure window and keeps them in step with it. Each motor row's
 * slider and number box mirror each other, and the user's moves pass through a per-row
 * TSendThrottle before Send. Two timers drive the rest: every 10 ms SendWaitingValues sends held
 * values, and every 50 ms Follow reads the window's state or searches for a window. ApplyPose and
 * ShowPose set sliders with signals blocked and send directly. The motion editor view reaches the
 * sliders and the window only through the TEditorLink built in the constructor. Send's counts of
 * unconfirmed commands decide when ShowState may overwrite a slider.
 */
#include "tools/kzmv507-panel/panel_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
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
#include "tools/kzmv507-panel/motion_editor_view.h"

namespace kzmv {

namespace {

// Twenty state reads a second; with SearchEvery at 10, a lost window is looked for every 500 ms.
constexpr std::chrono::milliseconds FollowInterval(50);
// The search for a window runs every tenth follow step: twice a second.
constexpr int SearchEvery = 10;

// The size is passed explicitly, so the view needs no terminating zero.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Shows the name, the target, what settings 0, 127 and 255 do, and then the note only when there
// is one.
QString ToolTipOf(const TMotorDescription& d) {
    QString tip = Text(d.Name) + "\n" + QString::fromStdString(TargetText(d)) + "\n0: " + Text(d.AtZero) +
                  "\n127: " + Text(d.AtCentre) + "\n255: " + Text(d.AtFull);
    if (!d.Note.empty()) tip += "\n" + Text(d.Note);
    return tip;
}

// The motor groups side by side as far as the width allows, one under the other when narrow
// (the scroll area around them scrolls then).
class TGroupFlow : public QWidget {
public:
    // Takes ownership by reparenting; the order of Add calls is the order Arrange lays the groups
    // out in.
    void Add(QWidget* group) {
        group->setParent(this);
        groups_.push_back(group);
    }
    // Call after the last Add: the widest size hint fixes the column width used by resizeEvent,
    // and the first layout is a single column.
    void Finish() {
        for (QWidget* group : groups_) widest_ = std::max(widest_, group->sizeHint().width());
        Arrange(1);
    }

protected:
    // E.g. widest 300 and spacing 20: a width of 700 gives 700 / 320 = 2 columns, 500 gives 1, and
    // 1000 gives 3, clamped to 2.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int spacing =
            grid_->horizontalSpacing() + grid_->contentsMargins().left() + grid_->contentsMargins().right();
        Arrange(std::clamp(width() / (widest_ + spacing), 1, 2));
    }

private:
    std::vector<QWidget*> groups_;
    QGridLayout* grid_ = new QGridLayout(this);
    // Starting at 1 keeps the divisor in resizeEvent above zero even with no groups.
    int widest_ = 1;
    // Zero matches no real column count, so the first Arrange always lays out.
    int columns_ = 0;

    // The groups in order, down the first column and then the second.
    void Arrange(int columns) {
        // Resizes that keep the same column count do not rebuild the grid.
        if (columns == columns_) return;
        columns_ = columns;
        for (QWidget* group : groups_) grid_->removeWidget(group);
        // Rounds up: 7 groups in 2 columns gives 4 per column, so groups 0 to 3 go in column 0 and
        // groups 4 to 6 in column 1.
        const int perColumn = int(groups_.size() + std::size_t(columns) - 1) / columns;
        for (int i = 0; i < int(groups_.size()); ++i)
            grid_->addWidget(groups_[std::size_t(i)], i % perColumn, i / perColumn);
        // An unused second column gets no stretch, so one column takes the full width.
        for (int column = 0; column < 2; ++column) grid_->setColumnStretch(column, column < columns ? 1 : 0);
        // A stretching empty row under the last group keeps the groups at the top.
        grid_->setRowStretch(perColumn, 1);
    }
};

// The window's keys with Ctrl or Alt (Store, Undo, Insert, ...) win over a number box's own
// line-editing keys: on X11 Ctrl+E moves to the line's end and Ctrl+Z undoes the typing, so a
// setting typed into a box and Ctrl+E pressed would otherwise store nothing.
class TWindowKeysFirst : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only ShortcutOverride is handled, and only with Ctrl or Alt held; plain keys still edit
        // the box.
        if (event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
        const QKeySequence pressed(key->keyCombination());
        for (const QShortcut* shortcut : static_cast<QWidget*>(watched)->window()->findChildren<QShortcut*>())
            if (shortcut->isEnabled() && shortcut->context() == Qt::WindowShortcut &&
                shortcut->key().matches(pressed) == QKeySequence::ExactMatch) {
                // Not taken by the box: the shortcut runs.
                event->ignore();
                // Returning true keeps the box from seeing the override and accepting the key for
                // itself.
                return true;
            }
        return false;
    }
};

}  // namespace

// The status line comes first, then the editor, the scrolling rows and the buttons; the editor and
// the rows share the space 2 to 3.
TMotorPanel::TMotorPanel(const std::string& displayName, unsigned long windowId, QWidget* parent)
    : QWidget(parent), client_(std::make_unique<kzmv507::FigureClient>(displayName)), wantedWindow_(windowId) {
    setWindowTitle("kzmv507 panel");
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->setAccessibleName("Status");
    status_->setWordWrap(true);
    layout->addWidget(status_);
    TEditorLink link;
    // The editor reads and sets the sliders only through these closures, which capture this panel.
    link.Sliders = [this] { return PanelPose(); };
    link.ShowPose = [this](const TMotionPose& pose) { ShowPose(pose); };
    // Settings become a pose with every other motor NotReached, so ShowPose changes only those
    // motors; a repeated motor keeps its last setting. The result tells the player whether a
    // window was there to receive them.
    link.Send = [this](const std::vector<TMotorSetting>& settings) {
        TMotionPose pose;
        pose.fill(NotReached);
        for (const TMotorSetting& s : settings) pose[std::size_t(s.Motor)] = s.Setting;
        ShowPose(pose);
        return window_ != 0;
    };
    link.Status = [this](const QString& text) { SetStatus(text); };
    editor_ = new TMotionEditorView(std::move(link), this);
    layout->addWidget(editor_, 2);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(BuildRows());
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 3);
    layout->addWidget(BuildButtons());
    // Installed after the editor and the rows are built, so every number box in both gets the
    // filter; boxes added later would not.
    auto* keysFirst = new TWindowKeysFirst(this);
    for (QAbstractSpinBox* box : findChildren<QAbstractSpinBox*>()) box->installEventFilter(keysFirst);

    // Follow reads the window's state; SendWaitingValues sends throttled values once their time
    // comes.
    followTimer_ = new QTimer(this);
    connect(followTimer_, &QTimer::timeout, this, [this] { Follow(); });
    followTimer_->start(FollowInterval);
    sendTimer_ = new QTimer(this);
    connect(sendTimer_, &QTimer::timeout, this, [this] { SendWaitingValues(); });
    sendTimer_->start(std::chrono::milliseconds(10));
    // Without a display, Follow returns at once on every tick, so no window is ever looked for.
    if (!client_->Connected())
        SetStatus("Cannot open the X display.");
    else
        FindWindow();
}

TMotorPanel::~TMotorPanel() = default;

// One group box per body part goes into a TGroupFlow; the None part gets an explanatory label
// instead.
QWidget* TMotorPanel::BuildRows() {
    auto* flow = new TGroupFlow;
    int nameWidth = 0;
    for (const TMotorDescription& d : MotorMap)
        nameWidth = std::max(nameWidth, flow->fontMetrics().horizontalAdvance("00  " + Text(d.Name)));
    for (int part = 0; part < BodyPartCount; ++part) {
        const auto bodyPart = static_cast<TBodyPart>(part);
        if (bodyPart == TBodyPart::None) {
            auto* none = new QLabel("Motors 4, 22 and 23 have no channel: they do nothing.");
            none->setContentsMargins(8, 8, 8, 8);
            flow->Add(none);
            continue;
        }
        auto* group = new QGroupBox(Text(BodyPartName(bodyPart)));
        auto* grid = new QGridLayout(group);
        grid->setColumnStretch(1, 1);
        int line = 0;
        for (int motor = 0; motor < MotorMapSize; ++motor) {
            const TMotorDescription& d = MotorMap[std::size_t(motor)];
            if (d.Part != bodyPart) continue;
            // Rows are indexed by motor number; a motor never placed in a group keeps null
            // widgets, which ShowPose and LoseWindow test for.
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
            row.box->setAccessibleName(QString("Setting of motor %1").arg(motor));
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
            // The box is updated with its signals blocked so it does not echo back into the
            // slider; the value then goes to the throttle through UserMoved.
            connect(row.slider, &QSlider::valueChanged, this, [this, motor](int value) {
                const QSignalBlocker block(rows_[std::size_t(motor)].box);
                rows_[std::size_t(motor)].box->setValue(value);
                UserMoved(motor, value);
            });
            // Typing moves the slider, whose own handler then does the sending.
            connect(row.box, &QSpinBox::valueChanged, this,
                    [this, motor](int value) { rows_[std::size_t(motor)].slider->setValue(value); });
            // Finish gives back a held value, if one is waiting, so the setting where a drag ends
            // is always sent.
            connect(row.slider, &QSlider::sliderReleased, this, [this, motor] {
                TRow& r = rows_[std::size_t(motor)];
                if (const auto value = r.throttle.Finish(TSendThrottle::TClock::now())) Send(motor, *value);
            });
        }
        flow->Add(group);
    }
    flow->Finish();
    return flow;
}

QWidget* TMotorPanel::BuildButtons() {
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    // Each action is wired to its button and, when keys are given, to a window shortcut, with the
    // keys appended to the tooltip.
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
    add("Start-&up pose", "The settings nearest the pose the figure starts in", QKeySequence(),
        [this] { StartUpPose(); });
    add("Send &all", "Send every motor's setting", QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { SendAll(); });
    add("&Save pose...", "Save the sliders as a pose file", QKeySequence(), [this] {
        const QString path = QFileDialog::getSaveFileName(this, "Save pose", "pose.txt", "Poses (*.txt);;All (*)");
        QString problem;
        if (!path.isEmpty() && !SavePose(path, problem)) QMessageBox::warning(this, "Save pose", problem);
    });
    add("&Load pose...", "Load a pose file and send it", QKeySequence(), [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Load pose", QString(), "Poses (*.txt);;All (*)");
        QString problem;
        if (!path.isEmpty() && !LoadPose(path, problem)) QMessageBox::warning(this, "Load pose", problem);
    });
    add("&Copy command line", "Copy the pose as a kzmv507-motor command",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { CopyCommandLine(); });
    return bar;
}

// "received 200" gives "200"; "-" comes back unchanged.
QString TMotorPanel::ReceivedText(int motor) const {
    const QString text = rows_[std::size_t(motor)].received->text();
    return text.startsWith("received ") ? text.mid(9) : text;
}

QString TMotorPanel::StatusText() const { return status_->text(); }

void TMotorPanel::SetStatus(const QString& text) { status_->setText(text); }

// Motors with no channel are left unset in the pose.
TPose TMotorPanel::PanelPose() const {
    TPose pose;
    for (int motor = 0; motor < MotorMapSize; ++motor)
        if (HasChannel(MotorMap[std::size_t(motor)]))
            pose[std::size_t(motor)] = rows_[std::size_t(motor)].slider->value();
    return pose;
}

// Sends every set motor with a channel, even if its slider already shows that value.
void TMotorPanel::ApplyPose(const TPose& pose) {
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        const auto& setting = pose[std::size_t(motor)];
        if (!setting || !HasChannel(MotorMap[std::size_t(motor)])) continue;
        TRow& row = rows_[std::size_t(motor)];
        // Blocked signals keep UserMoved from throttling a second copy of the value.
        const QSignalBlocker blockSlider(row.slider), blockBox(row.box);
        row.slider->setValue(*setting);
        row.box->setValue(*setting);
        // A dragged value still waiting for its turn is older than the pose: it must not follow it.
        row.throttle.Finish(TSendThrottle::TClock::now());
        Send(motor, *setting);
    }
}

void TMotorPanel::SendAll() { ApplyPose(PanelPose()); }

// Motors with a bone get 127; ApplyPose still skips those with no channel.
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

// A short write counts as a failure, just like a failed open.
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
        // ParsePose throws before any slider is touched, so a bad file leaves the panel as it was.
        ApplyPose(ParsePose(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    } catch (const EConvertError& error) {
        problem = path + ", " + QString::fromStdString(error.Message());
        return false;
    }
    return true;
}

// Unlike ApplyPose, skips NotReached motors, motors without a row and unchanged values, so only
// changed settings are sent.
void TMotorPanel::ShowPose(const TMotionPose& pose) {
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        const std::int32_t setting = pose[std::size_t(motor)];
        TRow& row = rows_[std::size_t(motor)];
        if (setting == NotReached || row.slider == nullptr || row.slider->value() == setting) continue;
        const QSignalBlocker blockSlider(row.slider), blockBox(row.box);
        row.slider->setValue(setting);
        row.box->setValue(setting);
        row.throttle.Finish(TSendThrottle::TClock::now());
        Send(motor, setting);
    }
}

void TMotorPanel::closeEvent(QCloseEvent* event) {
    // A cancelled save question keeps the window open; otherwise playing stops before closing.
    if (!editor_->MayDiscard()) return event->ignore();
    editor_->Stop("");
    event->accept();
}

// Offer gives a value only when it may go now; a held value is sent later by SendWaitingValues.
void TMotorPanel::UserMoved(int motor, int value) {
    if (const auto due = rows_[std::size_t(motor)].throttle.Offer(value, TSendThrottle::TClock::now()))
        Send(motor, *due);
}

void TMotorPanel::SendWaitingValues() {
    const auto now = TSendThrottle::TClock::now();
    for (int motor = 0; motor < MotorMapSize; ++motor)
        if (const auto due = rows_[std::size_t(motor)].throttle.Due(now)) Send(motor, *due);
}

// Without a window nothing is sent and the value is not kept; a failed send or flush drops the
// window.
void TMotorPanel::Send(int motor, std::int32_t setting) {
    if (window_ == 0) {
        SetStatus("Not sent: waiting for the figure window.");
        return;
    }
    if (!client_->SendMotorCommand(motor, setting) || !client_->Flush()) {
        LoseWindow(QString::fromStdString(client_->ErrorText()));
        return;
    }
    // Marks the row so ShowState leaves it alone until the window has counted the send, and
    // restarts the quiet-second clock.
    rows_[std::size_t(motor)].sentRecently = true;
    ++unconfirmed_;
    lastSend_ = std::chrono::steady_clock::now();
}

// A window given by id is waited for; without one, any window of the figure class is searched for.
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
    // The new window's counts have no relation to the old one's, so both counts start over.
    lastHandled_.reset();
    unconfirmed_ = 0;
    // With 3 figure windows found, others is 2 and the status reads "(one of 3; ...)".
    const auto others = wantedWindow_ != 0 ? 0 : client_->FigureWindows().size() - 1;
    SetStatus(QString("Following figure window %1").arg(QString::fromStdString(kzmv507::WindowIdText(window_))) +
              (others > 0 ? QString(" (one of %1; choose with --window ID)").arg(others + 1) : QString(".")));
}

// The received labels go back to "-", and the next search waits a full SearchEvery steps.
void TMotorPanel::LoseWindow(const QString& why) {
    window_ = 0;
    lastHandled_.reset();
    for (TRow& row : rows_)
        if (row.received != nullptr) row.received->setText("-");
    SetStatus(why + " Waiting for the figure window...");
    searchCountdown_ = SearchEvery;
}

// With no window, counts down and searches every SearchEvery steps; with a window, a failed state
// read loses it.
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
    // With an unchanged handled count and nothing unconfirmed, there is nothing new to show.
    if (lastHandled_ && *lastHandled_ == state->Handled && unconfirmed_ == 0) return;
    ShowState(state->Handled, state->Settings);
}

// Updates the received labels, counts down the unconfirmed sends, and moves every idle slider to
// what the window holds.
void TMotorPanel::ShowState(std::uint32_t handled, const std::array<std::int32_t, MotorMapSize>& settings) {
    // The first state of a window tells nothing about what it handled since the panel's sends.
    const std::uint32_t newlyHandled = lastHandled_ ? handled - *lastHandled_ : 0;
    // E.g. 3 unconfirmed and the count rising from 10 to 12 leaves 1; a rise of 3 or more leaves
    // 0.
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
        // A motor the window has not been given shows its start-up setting; received values are
        // clamped to the slider's 0 to 255.
        const int shown = set ? std::clamp(setting, 0, 255) : d.StartUpSetting;
        const QSignalBlocker blockSlider(row.slider), blockBox(row.box);
        row.slider->setValue(shown);
        row.box->setValue(shown);
    }
}

}  // namespace kzmv
