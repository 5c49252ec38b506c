/*
 * The motion editor's window: a file row, the key list, the timeline, the key buttons and fields,
 * and the play row, each turning a click, shortcut or drag into a TMotionEditor call. Nearly every
 * action goes through Do, which turns the editor's exceptions into the status line and then
 * redraws every widget from the editor with Refresh and poses the figure at the cursor. Scrubbing
 * moves the cursor, and a pose goes to the figure only as often as scrub_ allows; a 10 ms timer
 * asks scrub_ whether one is due. Playing builds a TMotionPlayer, and a single-shot timer sends
 * its due steps through link_ and moves the cursor with them until the span or the motion ends.
 */
#include "tools/kzmv507-panel/motion_editor_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "tools/kzmv507-panel/timeline.h"

namespace kzmv {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// "0 200, 2 191": a key's settings as the list shows them.
QString SettingsText(const std::vector<TMotorSetting>& settings) {
    QString text;
    for (const TMotorSetting& s : settings)
        text += QString(text.isEmpty() ? "%1 %2" : ", %1 %2").arg(s.Motor).arg(s.Setting);
    // A key with no settings of its own changes no motor.
    return text.isEmpty() ? QString("(holds the pose)") : text;
}

// A button with its caption, what it does and its keys in the tooltip; the keys work in the
// whole window (`keysWhere`: in that widget only).
QPushButton* AddButton(QWidget* parent, QBoxLayout* layout, const QString& caption, const QString& tip,
                       const QKeySequence& keys, const std::function<void()>& action, QWidget* keysWhere = nullptr) {
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(keys.isEmpty() ? tip : tip + " (" + keys.toString(QKeySequence::NativeText) + ")");
    // The connection's context is `parent`, so it ends when the row is destroyed.
    QObject::connect(button, &QPushButton::clicked, parent, action);
    if (!keys.isEmpty()) {
        // Without `keysWhere` the shortcut sits on the top-level window and fires wherever the
        // focus is in it. With `keysWhere`, Qt::WidgetShortcut makes it fire only while that
        // widget has the focus, so Delete typed in a field edits the field and does not delete
        // keys.
        auto* shortcut = new QShortcut(keys, keysWhere != nullptr ? keysWhere : parent->window());
        if (keysWhere != nullptr) shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, parent, action);
    }
    layout->addWidget(button);
    return button;
}

// A box with its label before it; Alt and the underlined letter go to the box.
void AddLabelled(QBoxLayout* layout, const QString& caption, QWidget* box) {
    auto* label = new QLabel(caption);
    // The buddy receives the focus when the caption's "&" letter is pressed with Alt.
    label->setBuddy(box);
    layout->addWidget(label);
    layout->addWidget(box);
}

}  // namespace

TMotionEditorView::TMotionEditorView(TEditorLink link, QWidget* parent) : QWidget(parent), link_(std::move(link)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuildFileRow());

    keys_ = new QTableWidget(0, 4, this);
    keys_->setHorizontalHeaderLabels({"Time (ms)", "Ease", "Pose", "Motors and settings"});
    keys_->horizontalHeader()->setStretchLastSection(true);
    keys_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keys_->setTextElideMode(Qt::ElideRight);
    keys_->verticalHeader()->hide();
    keys_->setSelectionBehavior(QAbstractItemView::SelectRows);
    keys_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    keys_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    keys_->setMinimumHeight(120);
    keys_->setAccessibleName("Keys of the motion");
    keys_->setToolTip("The motion's keys: selecting one poses the figure to it (Shift or Ctrl selects more)");
    // Refresh blocks this signal while it sets the list's selection, so a redraw does not loop
    // back into Select.
    connect(keys_, &QTableWidget::itemSelectionChanged, this, [this] { SelectFromList(); });
    layout->addWidget(keys_, 1);

    timeline_ = new TTimeline(this);
    timeline_->CursorMoved = [this](std::int32_t t) { Scrub(t, false); };
    timeline_->CursorReleased = [this](std::int32_t t) { Scrub(t, true); };
    // With `add` the clicked key joins the current selection; otherwise it is the only key
    // selected.
    timeline_->KeyClicked = [this](int key, bool add) {
        std::vector<int> keys = add ? editor_.Selection() : std::vector<int>{};
        keys.push_back(key);
        Select(keys);
    };
    timeline_->KeyDragged = [this](int key, std::int32_t t) {
        // Selecting and retiming run in one Do, so a time that is taken only sets the status and
        // the list still redraws.
        Do([&] {
            editor_.Select({key});
            editor_.RetimeKey(t);
        });
    };
    layout->addWidget(timeline_);
    // keys_ must exist before this row is built, because the Delete shortcut is bound to it.
    layout->addWidget(BuildKeyButtons());
    layout->addWidget(BuildKeyFields());
    layout->addWidget(BuildPlayRow());

    scrubTimer_ = new QTimer(this);
    connect(scrubTimer_, &QTimer::timeout, this, [this] {
        if (scrub_.Due(TSendThrottle::TClock::now())) ShowCursorPose();
    });
    // Polls the throttle so that a pose held back during a fast scrub is still shown once it falls
    // due.
    scrubTimer_->start(std::chrono::milliseconds(10));
    playTimer_ = new QTimer(this);
    // Single-shot because PlayDueSteps restarts it with the wait to the next step; the precise
    // timer keeps the steps close to their times.
    playTimer_->setTimerType(Qt::PreciseTimer);
    playTimer_->setSingleShot(true);
    connect(playTimer_, &QTimer::timeout, this, [this] { PlayDueSteps(); });
    // Every widget exists by now, and Refresh fills them from the empty editor.
    Refresh();
}

TMotionEditorView::~TMotionEditorView() = default;

QWidget* TMotionEditorView::BuildFileRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    AddButton(row, layout, "New", "Start a new motion", QKeySequence::New, [this] {
        // MayDiscard comes first, so unsaved changes can be saved, thrown away, or the new motion
        // can be cancelled.
        if (MayDiscard()) Do([&] { editor_.New(); });
    });
    AddButton(row, layout, "Open...", "Open a motion file", QKeySequence::Open, [this] { OpenWithDialog(); });
    AddButton(row, layout, "Save", "Save the motion", QKeySequence::Save, [this] { SaveWithDialog(false); });
    AddButton(row, layout, "Save as...", "Save the motion under another name",
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveWithDialog(true); });
    AddButton(row, layout, "Pose li&brary...",
              "Read named poses from a pose file (poses.txt beside the motion is read by itself)", QKeySequence(),
              [this] { ChoosePoseLibrary(); });
    title_ = new QLabel(row);
    title_->setAccessibleName("Motion file");
    layout->addWidget(title_, 1);
    return row;
}

QWidget* TMotionEditorView::BuildKeyButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    AddButton(row, layout, "Insert", "A key at the cursor with the sliders that differ from the motion there",
              QKeySequence(Qt::CTRL | Qt::Key_I), [this] { Do([&] { editor_.InsertKey(link_.Sliders()); }); });
    AddButton(row, layout, "Add at end", "A key after the last one (the gap later) with the sliders that changed",
              QKeySequence(Qt::CTRL | Qt::Key_K),
              [this] { Do([&] { editor_.AppendKey(link_.Sliders(), gap_->value()); }); });
    AddButton(row, layout, "Store", "The sliders into the selected key", QKeySequence(Qt::CTRL | Qt::Key_E),
              [this] { Do([&] { editor_.StoreIntoKey(link_.Sliders()); }); });
    AddButton(row, layout, "Duplicate", "Copy the selected keys (one: half-way to the next; more: after the end)",
              QKeySequence(Qt::CTRL | Qt::Key_D), [this] { Do([&] { editor_.DuplicateKeys(gap_->value()); }); });
    AddButton(
        row, layout, "Delete", "Delete the selected keys", QKeySequence(Qt::Key_Delete),
        [this] { Do([&] { editor_.DeleteKeys(); }); }, keys_);
    AddButton(row, layout, "Mirror", "Mirror the selected keys: left and right swapped, as a mirror shows them",
              QKeySequence(Qt::CTRL | Qt::Key_M), [this] { Do([&] { editor_.MirrorKeys(); }); });
    AddButton(row, layout, "Undo", "Undo the last edit", QKeySequence(Qt::CTRL | Qt::Key_Z),
              [this] { Do([&] { editor_.Undo(); }); });
    AddButton(row, layout, "Redo", "Redo the edit undone", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
              [this] { Do([&] { editor_.Redo(); }); });
    // Moving keys in time by the keyboard, as dragging their ticks does.
    const std::pair<QKeySequence, std::int32_t> nudges[] = {{QKeySequence(Qt::ALT | Qt::Key_Left), -10},
                                                            {QKeySequence(Qt::ALT | Qt::Key_Right), 10},
                                                            {QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Left), -100},
                                                            {QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Right), 100}};
    // The init-capture copies the binding's value, so each lambda keeps its own delta.
    for (const auto& [keys, delta] : nudges)
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this, delta = delta] { Do([&] { editor_.MoveKeys(delta); }); });
    return row;
}

QWidget* TMotionEditorView::BuildKeyFields() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    time_ = new QSpinBox(row);
    // Range runs from 0 to LatestKeyTime.
    time_->setRange(0, LatestKeyTime);
    time_->setSuffix(" ms");
    time_->setAccessibleName("Time of the selected key");
    time_->setToolTip(
        "The selected key's time: type one and press Enter to move the key (Alt+Left and Alt+Right\n"
        "move the selected keys by 10 ms, with Shift by 100 ms)");
    // Without keyboard tracking the value settles only on Enter or focus loss, not on each digit
    // typed.
    time_->setKeyboardTracking(false);
    connect(time_, &QSpinBox::editingFinished, this, [this] {
        // editingFinished also fires when the field loses focus; the hasFocus test lets only Enter
        // move the key, and the next Refresh puts back a typed value that was left unapplied.
        if (editor_.Selection().empty() || !time_->hasFocus()) return;
        // An unchanged time makes no edit, so Enter alone adds no undo step.
        if (time_->value() == editor_.Motion().Keys[std::size_t(editor_.Selection().front())].TimeMs) return;
        Do([&] { editor_.RetimeKey(time_->value()); });
    });
    AddLabelled(layout, "&Key time", time_);

    ease_ = new QComboBox(row);
    // Items go in the order of Eases, so a chosen index maps back through Eases[index]; Refresh
    // chooses the item by the enum's value, so Eases has to list the eases in the order of their
    // values.
    for (const TEase ease : Eases)
        ease_->addItem(QString::fromUtf8(EaseName(ease).data(), qsizetype(EaseName(ease).size())));
    ease_->setAccessibleName("Ease into the selected keys");
    ease_->setToolTip(
        "How the moves into the selected keys run: linear, in (starts slowly), out (arrives slowly),\n"
        "in-out (both)");
    // activated fires only when the user picks an item, even the same one again, and not when
    // Refresh sets the index.
    connect(ease_, &QComboBox::activated, this,
            [this](int index) { Do([&] { editor_.SetEase(Eases[std::size_t(index)]); }); });
    AddLabelled(layout, "&Ease", ease_);

    pose_ = new QComboBox(row);
    pose_->setAccessibleName("Named pose");
    pose_->setToolTip("The motion's named poses and those of the pose library");
    pose_->setMinimumContentsLength(10);
    AddLabelled(layout, "&Pose", pose_);
    AddButton(row, layout, "Appl&y", "Put the named pose into the selected keys", QKeySequence(),
              [this] { Do([&] { editor_.ApplyPose(pose_->currentText().toStdString()); }); });

    gap_ = new QSpinBox(row);
    // Allows 1 ms to 60 s, and starts at 500 ms.
    gap_->setRange(1, 60000);
    gap_->setValue(500);
    gap_->setSuffix(" ms");
    gap_->setAccessibleName("Gap before a key added at the end");
    gap_->setToolTip("The time from the motion's last key to a key added at the end, or to copies of keys");
    AddLabelled(layout, "&Gap", gap_);
    layout->addStretch();
    return row;
}

QWidget* TMotionEditorView::BuildPlayRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    play_ = AddButton(row, layout, "Play from cursor", "Play the motion from the cursor; while it plays, stop it",
                      QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
                          // While playing, either play button stops playback instead of starting
                          // it.
                          if (Playing()) return Stop("stopped");
                          PlayFromCursor();
                      });
    playSelection_ = AddButton(row, layout, "Play selection",
                               "Play from the first selected key to the last; while it plays, stop it",
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] {
                                   if (Playing()) return Stop("stopped");
                                   PlaySelection();
                               });
    loop_ = new QCheckBox("L&oop", row);
    loop_->setToolTip("Play again and again until stopped");
    layout->addWidget(loop_);
    layout->addStretch();
    AddButton(row, layout, "Right onto left",
              "The mirror image of the right arm's and leg's settings in the selected keys onto the left's",
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L),
              [this] { Do([&] { editor_.MirrorOnto(TMotionEditor::TSide::Right); }); });
    AddButton(row, layout, "Left onto right",
              "The mirror image of the left arm's and leg's settings in the selected keys onto the right's",
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R),
              [this] { Do([&] { editor_.MirrorOnto(TMotionEditor::TSide::Left); }); });
    return row;
}

// The editor's Exception is caught first so its own message is shown; any other std::exception
// shows what(). Refresh and ShowCursorPose run either way, so the widgets and the figure match the
// editor even after a refused edit.
void TMotionEditorView::Do(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        editor_.SetStatus("not done: " + error.Message());
    } catch (const std::exception& error) {
        editor_.SetStatus(std::string("not done: ") + error.what());
    }
    Refresh();
    ShowCursorPose();
}

// Rebuilds every widget from the editor's current state; nothing in the view holds key data
// between calls.
void TMotionEditorView::Refresh() {
    const TMotion& motion = editor_.Motion();
    const std::vector<int>& selection = editor_.Selection();
    title_->setText(Text(editor_.Title()));
    title_->setToolTip(QString::fromStdString(editor_.File().string()));
    window()->setWindowTitle("kzmv507 panel - " + Text(editor_.Title()));
    {
        // Setting rows and selection here would otherwise fire itemSelectionChanged, call Select,
        // and re-enter Refresh.
        const QSignalBlocker block(keys_);
        keys_->setRowCount(int(motion.Keys.size()));
        for (int row = 0; row < int(motion.Keys.size()); ++row) {
            const TMotionKey& key = motion.Keys[std::size_t(row)];
            // A key from a named pose shows what it adds to the pose or changes in it (the pose
            // has its own column); the tooltip has every setting.
            QString settings = SettingsText(key.Settings);
            // Example: pose "wave" is {0 200, 2 191} and the key has {0 200, 2 191, 5 90}, so only
            // {5 90} stays and the cell reads "+ 5 90". A setting is dropped only when both motor
            // and value match, so a motor the key sets to another value shows as its own.
            if (const TNamedPose* pose = key.PoseName.empty() ? nullptr : motion.FindPose(key.PoseName)) {
                std::vector<TMotorSetting> own = key.Settings;
                std::erase_if(own, [&](const TMotorSetting& s) {
                    return std::find(pose->Settings.begin(), pose->Settings.end(), s) != pose->Settings.end();
                });
                settings = own.empty() ? QString("(the pose)") : "+ " + SettingsText(own);
            }
            const QString cells[] = {QString::number(key.TimeMs), Text(std::string(EaseName(key.Ease))),
                                     Text(key.PoseName), settings};
            for (int column = 0; column < 4; ++column) {
                QTableWidgetItem* item = keys_->item(row, column);
                // Cells are created only for rows that are new since the last Refresh; existing
                // items are reused.
                if (item == nullptr) keys_->setItem(row, column, item = new QTableWidgetItem);
                item->setText(cells[column]);
            }
            keys_->item(row, 3)->setToolTip(SettingsText(key.Settings));
        }
        // The whole selection is rebuilt from the editor's, so the list always shows what the
        // editor has selected.
        keys_->clearSelection();
        for (const int row : selection)
            for (int column = 0; column < 4; ++column) keys_->item(row, column)->setSelected(true);
        if (!selection.empty()) {
            // NoUpdate moves the current cell to the first selected key without changing the
            // selection.
            keys_->setCurrentCell(selection.front(), 0, QItemSelectionModel::NoUpdate);
            keys_->scrollToItem(keys_->item(selection.back(), 0));
            // Scrolling to the last key and then to the first leaves the first in view, with the
            // last in view too when both fit.
            keys_->scrollToItem(keys_->item(selection.front(), 0));
        }
        // The settings take the rest of the width, cut short where they are many.
        for (int column = 0; column < 3; ++column) keys_->resizeColumnToContents(column);
    }
    std::vector<std::int32_t> times;
    std::vector<bool> selected;
    for (std::size_t i = 0; i < motion.Keys.size(); ++i) {
        times.push_back(motion.Keys[i].TimeMs);
        // binary_search relies on the editor keeping the selection ascending.
        selected.push_back(std::binary_search(selection.begin(), selection.end(), int(i)));
    }
    // The timeline's scale is at least 1000 ms, so an empty or very short motion still gets a
    // usable width.
    timeline_->SetKeys(std::move(times), std::move(selected), std::max(motion.PassLengthMs(), 1000));
    timeline_->SetCursor(editor_.Cursor());
    // Without a selected key they have nothing to show or change (not the last key's time).
    time_->setEnabled(!selection.empty());
    ease_->setEnabled(!selection.empty());
    if (!selection.empty()) {
        const TMotionKey& first = motion.Keys[std::size_t(selection.front())];
        const QSignalBlocker blockTime(time_), blockEase(ease_);
        // While the user is typing a time, the field is left alone so their digits are not
        // overwritten.
        if (!time_->hasFocus()) time_->setValue(first.TimeMs);
        ease_->setCurrentIndex(int(first.Ease));
    }
    // The chosen pose name survives the rebuild; if it is gone, findText gives -1 and the first
    // pose is chosen.
    const QString chosen = pose_->currentText();
    {
        const QSignalBlocker block(pose_);
        pose_->clear();
        for (const TNamedPose& pose : editor_.Poses()) pose_->addItem(Text(pose.Name));
        pose_->setCurrentIndex(std::max(pose_->findText(chosen), 0));
    }
    link_.Status(Text(editor_.Status()));
}

void TMotionEditorView::SelectFromList() {
    std::vector<int> rows;
    // Rows come in selection order; the editor's Select sorts them into its ascending selection.
    for (const QModelIndex& index : keys_->selectionModel()->selectedRows()) rows.push_back(index.row());
    Select(rows);
}

void TMotionEditorView::Select(const std::vector<int>& keys) {
    Do([&] {
        editor_.Select(keys);
        const auto& selection = editor_.Selection();
        if (selection.empty()) return editor_.SetStatus("no key selected");
        const TMotionKey& key = editor_.Motion().Keys[std::size_t(selection.front())];
        // Keys are counted from 1 here: index 2 of 5 keys at 700 ms reads "key 3 of 5 at 700 ms:
        // motors 0 and 2".
        editor_.SetStatus(selection.size() == 1 ? "key " + std::to_string(selection.front() + 1) + " of " +
                                                      std::to_string(editor_.Motion().Keys.size()) + " at " +
                                                      std::to_string(key.TimeMs) + " ms: " + MotorsText(key.Settings)
                                                : std::to_string(selection.size()) + " keys selected");
    });
}

void TMotionEditorView::ShowCursorPose() { link_.ShowPose(editor_.PoseAtCursor()); }

void TMotionEditorView::Scrub(std::int32_t timeMs, bool released) {
    // The editor keeps the cursor between 0 and the motion's length, so the timeline gets the
    // clamped value back.
    editor_.SetCursor(timeMs);
    timeline_->SetCursor(editor_.Cursor());
    const auto now = TSendThrottle::TClock::now();
    // The pose goes to the figure only when scrub_ takes the offer, or on release when Finish
    // returns true; otherwise the scrub timer sends it once Due allows.
    if (scrub_.Offer(timeMs, now) || (released && scrub_.Finish(now))) ShowCursorPose();
    if (released) {
        editor_.SetStatus("cursor at " + std::to_string(editor_.Cursor()) + " ms");
        // Scrubbing skips Refresh, so the status is pushed to the link here.
        link_.Status(Text(editor_.Status()));
    }
}

bool TMotionEditorView::Open(const QString& path, QString& problem) {
    try {
        // The editor changes nothing when it throws, so on failure only `problem` is set.
        editor_.Open(path.toStdString());
    } catch (const Exception& error) {
        problem = path + ": " + Text(error.Message());
        return false;
    }
    Refresh();
    ShowCursorPose();
    return true;
}

bool TMotionEditorView::SaveAs(const QString& path, QString& problem) {
    try {
        editor_.SaveAs(path.toStdString());
    } catch (const Exception& error) {
        problem = path + ": " + Text(error.Message());
        return false;
    }
    // Refresh updates the title, which no longer carries " *" after a save.
    Refresh();
    return true;
}

bool TMotionEditorView::MayDiscard() {
    if (!editor_.Modified()) return true;
    // Only reached while modified, so Title ends in " *", which chopped(2) removes.
    const auto answer = QMessageBox::question(
        this, "Unsaved changes", Text(editor_.Title()).chopped(2) + " has changes that are not saved. Save them?",
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Save) SaveWithDialog(false);
    // A save that is cancelled or fails leaves the motion modified, and so keeps it.
    return answer == QMessageBox::Discard || !editor_.Modified();
}

void TMotionEditorView::OpenWithDialog() {
    if (!MayDiscard()) return;
    const QString folder =
        editor_.File().empty() ? QString() : QString::fromStdString(editor_.File().parent_path().string());
    const QString path = QFileDialog::getOpenFileName(this, "Open a motion", folder, "Motions (*.motion);;All (*)");
    QString problem;
    if (!path.isEmpty() && !Open(path, problem)) QMessageBox::warning(this, "Open a motion", problem);
}

void TMotionEditorView::SaveWithDialog(bool choose) {
    QString path = QString::fromStdString(editor_.File().string());
    // Plain Save asks for a name only when the motion has no file; "new.motion" is the suggested
    // name for one that has none.
    if (choose || path.isEmpty())
        path = QFileDialog::getSaveFileName(this, "Save the motion", path.isEmpty() ? "new.motion" : path,
                                            "Motions (*.motion);;All (*)");
    QString problem;
    // An empty path means the dialog was cancelled, and nothing is saved.
    if (!path.isEmpty() && !SaveAs(path, problem)) QMessageBox::warning(this, "Save the motion", problem);
}

void TMotionEditorView::ChoosePoseLibrary() {
    const QString path = QFileDialog::getOpenFileName(this, "Pose library", QString(), "Poses (*.txt);;All (*)");
    if (path.isEmpty()) return;
    // Inside Do, a library that cannot be read leaves the old one and the status shows why.
    Do([&] {
        editor_.ReadPoseLibrary(path.toStdString());
        editor_.SetStatus("poses read from " + path.toStdString());
    });
}

void TMotionEditorView::PlayFromCursor() {
    const std::int32_t length = editor_.Motion().PassLengthMs();
    // A cursor at or past the end plays from the start instead.
    Play(editor_.Cursor() < length ? editor_.Cursor() : 0, std::nullopt);
}

void TMotionEditorView::PlaySelection() {
    const auto span = editor_.SelectionSpan();
    if (!span) {
        editor_.SetStatus("not played: no key is selected");
        link_.Status(Text(editor_.Status()));
        return;
    }
    Play(span->FromMs, span->ToMs);
}

void TMotionEditorView::Play(std::int32_t fromMs, std::optional<std::int32_t> toMs) {
    // Ends any playback first; an empty reason leaves the status line to this call.
    Stop("");
    const TMotion& motion = editor_.Motion();
    if (motion.Keys.empty()) {
        link_.Status("not played: the motion has no keys");
        return;
    }
    TPlayback playback = PlaybackOf(motion);
    // Only playing from the cursor loops within the player; a looped selection restarts from
    // PlayDueSteps instead.
    playback.Passes = loop_->isChecked() && !toMs ? PlayForever : 1;
    // The player's time 0 lies `fromMs` back: the steps before the cursor come due at once and
    // merge into the pose at the cursor, and the rest keep the motion's own timeline.
    playStart_ = std::chrono::steady_clock::now() - std::chrono::milliseconds(fromMs);
    playFrom_ = fromMs;
    playTo_ = toMs;
    player_ = std::make_unique<TMotionPlayer>(motion, playback, playStart_);
    play_->setText("Stop");
    playSelection_->setText("Stop");
    link_.Status(QString("playing from %1 ms%2%3")
                     .arg(fromMs)
                     .arg(toMs ? QString(" to %1 ms").arg(*toMs) : QString())
                     .arg(loop_->isChecked() ? ", looping" : ""));
    // Sends the steps already due now and arms the timer for the next ones.
    PlayDueSteps();
}

void TMotionEditorView::Stop(const QString& why) {
    // Does nothing without a player, which is what makes the Stop("") call in Play harmless.
    if (!player_) return;
    player_.reset();
    playTimer_->stop();
    play_->setText("Play from cursor");
    playSelection_->setText("Play selection");
    if (!why.isEmpty()) link_.Status(why);
}

void TMotionEditorView::PlayDueSteps() {
    if (!player_) return;
    auto now = std::chrono::steady_clock::now();
    const std::int32_t length = editor_.Motion().PassLengthMs();
    bool spanOver = false;
    // Past the span's end, time is held at ToMs so that steps after the span are never taken.
    if (playTo_ && now > playStart_ + std::chrono::milliseconds(*playTo_)) {
        now = playStart_ + std::chrono::milliseconds(*playTo_);
        spanOver = true;
    }
    const std::vector<TMotorSetting> due = player_->TakeDue(now);
    // Send returning false stops playback with that reason.
    if (!due.empty() && !link_.Send(due)) return Stop("stopped: the figure window is gone");
    // The cursor goes along with the motion.
    const auto played = std::chrono::duration_cast<std::chrono::milliseconds>(now - playStart_).count();
    const bool looping = loop_->isChecked() && !playTo_ && length > 0;
    // Example: length 2000 ms and 4500 ms played while looping puts the cursor at 500 ms; without
    // looping it stops at 2000.
    editor_.SetCursor(static_cast<std::int32_t>(looping ? played % length : std::min<std::int64_t>(played, length)));
    timeline_->SetCursor(editor_.Cursor());
    const auto next = player_->NextDue();
    if (spanOver || !next) {
        // A looped selection restarts from its first key with a fresh player.
        if (loop_->isChecked() && playTo_) return Play(playFrom_, playTo_);
        // At the end the cursor rests at the span's end or the motion's length.
        editor_.SetCursor(playTo_.value_or(length));
        timeline_->SetCursor(editor_.Cursor());
        return Stop(QString("played to %1 ms").arg(editor_.Cursor()));
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*next - std::chrono::steady_clock::now());
    // The wait is kept between 0 and 33 ms, so the cursor moves about 30 times a second even
    // between far-apart steps, and a step already late fires at once.
    playTimer_->start(std::clamp(wait, std::chrono::milliseconds(0), std::chrono::milliseconds(33)));
}

}  // namespace kzmv
