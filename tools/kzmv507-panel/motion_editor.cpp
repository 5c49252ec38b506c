/*
 * Keeps the state of the motion editor around a TMotionDocument: the file it came from and the
 * text last saved, the selected keys, a time cursor, undo and redo stacks, and a pose library read
 * from poses.txt beside the file. Every change goes through Edit, which runs a lambda against the
 * document, rolls document, selection and cursor back if it throws, records the prior state for
 * undo only when the text changed, and shows the lambda's message as the status. Poses shown to
 * the user fill motors the motion has not reached with their start-up settings from MotorMap.
 */
#include "tools/kzmv507-panel/motion_editor.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "protocol/motor_map.h"

namespace kzmv {

namespace {

// The settings of `sliders` that differ from `reached` (a motor not reached yet differs).
std::vector<TMotorSetting> Differing(const TPose& sliders, const TMotionPose& reached) {
    std::vector<TMotorSetting> settings;
    for (std::size_t m = 0; m < sliders.size(); ++m)
        if (sliders[m] && *sliders[m] != reached[m]) settings.push_back({static_cast<std::int32_t>(m), *sliders[m]});
    return settings;
}

// Plural(1, "key") gives '1 key', Plural(3, "key") gives '3 keys'.
std::string Plural(std::size_t count, const std::string& one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// No folder for an unsaved motion; a bare name such as 'walk.txt' has an empty parent, so it maps
// to the current folder '.'.
TPoseFolder FolderOf(const std::filesystem::path& file) {
    if (file.empty()) return std::nullopt;
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

}  // namespace

// One setting gives 'motor 4', two 'motors 4 and 7', three 'motors 4, 7 and 9': the last joins
// with ' and ', the others with ', '.
std::string MotorsText(const std::vector<TMotorSetting>& settings) {
    if (settings.empty()) return "no motors";
    std::string text = settings.size() == 1 ? "motor " : "motors ";
    for (std::size_t i = 0; i < settings.size(); ++i) {
        if (i > 0) text += i + 1 == settings.size() ? " and " : ", ";
        text += std::to_string(settings[i].Motor);
    }
    return text;
}

// The caller passes an index within Motion().Keys.
std::string TMotionEditor::KeyText(int key) const {
    const TMotionKey& k = Motion().Keys[std::size_t(key)];
    return "key at " + std::to_string(k.TimeMs) + " ms: " + MotorsText(k.Settings);
}

// Everything tied to the previous motion is dropped before the new one's library is looked for, so
// undo never reaches back into another file.
void TMotionEditor::Load(TMotionDocument document, const std::filesystem::path& file, std::string text) {
    document_ = std::move(document);
    file_ = file;
    savedText_ = std::move(text);
    selection_.clear();
    cursor_ = 0;
    undo_.clear();
    redo_.clear();
    library_.clear();
    libraryFile_.clear();
    ReadLibraryBeside();
}

void TMotionEditor::ReadLibraryBeside() {
    const TPoseFolder folder = FolderOf(file_);
    if (!folder) return;
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a missing or unreadable
    // poses.txt simply means no library.
    if (!std::filesystem::is_regular_file(*folder / "poses.txt", error)) return;
    try {
        ReadPoseLibrary(*folder / "poses.txt");
    } catch (const Exception&) {
        // A library with a fault beside the motion is no reason not to edit it: no library.
    }
}

void TMotionEditor::New() {
    // An empty path gives FolderOf no folder, so no library is read.
    Load(TMotionDocument(), {}, "");
    status_ = "new motion";
}

void TMotionEditor::Open(const std::filesystem::path& file) {
    std::string text = ReadMotionText(file);
    // Read gets the file's folder so that pose files the motion names are found beside it; Load
    // runs only once reading has returned, so a bad file leaves the open motion untouched.
    TMotionDocument document = TMotionDocument::Read(text, FolderOf(file));
    Load(std::move(document), file, std::move(text));
    status_ = "opened " + file.filename().string() + ": " + Plural(Motion().Keys.size(), "key") + " over " +
              std::to_string(Motion().PassLengthMs()) + " ms";
}

void TMotionEditor::Save() {
    // Precondition: the motion has a file; an unsaved one goes through SaveAs.
    Assert(!file_.empty());
    SaveAs(file_);
}

void TMotionEditor::SaveAs(const std::filesystem::path& file) {
    const std::string text = document_.Text();
    // A motion that reads pose files reads them from its own folder: saved elsewhere, they
    // must be there too.
    TMotionDocument::Read(text, FolderOf(file));
    // Written only after the text reads back from the target folder, so a failed check leaves the
    // file untouched; binary mode keeps the text's line ends as they are.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // A write failure can show only at close, so the stream is tested after it; file_ and
    // savedText_ change only past this point, leaving the editor as it was on failure.
    if (!out) throw EFCreateError("Cannot write " + file.string());
    const bool moved = file != file_;
    file_ = file;
    savedText_ = text;
    // A library already loaded is kept when saving elsewhere; only an editor without one looks
    // beside the new file.
    if (moved && library_.empty()) ReadLibraryBeside();
    status_ = "saved " + file.filename().string();
}

std::string TMotionEditor::Title() const {
    return (file_.empty() ? std::string("new motion") : file_.filename().string()) + (Modified() ? " *" : "");
}

std::vector<TNamedPose> TMotionEditor::Poses() const {
    // The motion's own poses come first and hide library poses of the same name.
    std::vector<TNamedPose> poses = Motion().Poses;
    for (const TNamedPose& pose : library_)
        if (Motion().FindPose(pose.Name) == nullptr) poses.push_back(pose);
    return poses;
}

void TMotionEditor::ReadPoseLibrary(const std::filesystem::path& file) {
    // A pose file holds pose lines, which a motion reads as well.
    library_ = ParseMotion(ReadMotionText(file) + "\n0\n").Poses;
    libraryFile_ = file;
}

void TMotionEditor::Select(std::vector<int> keys) {
    // Out-of-range indexes are dropped and the rest sorted and made unique, the order MoveKeys'
    // binary_search and SelectionSpan rely on: {5, 2, 2, -1} with 4 keys becomes {2}.
    std::erase_if(keys, [&](int key) { return key < 0 || key >= int(Motion().Keys.size()); });
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    selection_ = std::move(keys);
    // The cursor jumps to the earliest selected key; an empty selection leaves it where it was.
    if (!selection_.empty()) cursor_ = Motion().Keys[std::size_t(selection_.front())].TimeMs;
}

// Held within 0..PassLengthMs, so a cursor past the end after deleting keys is pulled back.
void TMotionEditor::SetCursor(std::int32_t timeMs) { cursor_ = std::clamp(timeMs, 0, Motion().PassLengthMs()); }

TMotionPose TMotionEditor::ShownPoseAt(std::int32_t timeMs) const {
    TMotionPose pose;
    pose.fill(NotReached);
    // With no keys every motor stays NotReached, without the start-up fill below.
    if (Motion().Keys.empty()) return pose;
    pose = PoseAt(Motion(), std::chrono::milliseconds(timeMs));
    for (std::size_t m = 0; m < pose.size(); ++m)
        if (pose[m] == NotReached && HasChannel(MotorMap[m])) pose[m] = MotorMap[m].StartUpSetting;
    return pose;
}

TMotionPose TMotionEditor::PoseAtCursor() const { return ShownPoseAt(cursor_); }

TMotionPose TMotionEditor::PoseAtKey(int key) const { return ShownPoseAt(Motion().Keys[std::size_t(key)].TimeMs); }

int TMotionEditor::SelectedKey() const {
    if (selection_.empty()) throw EMotionEdit("no key is selected");
    return selection_.front();
}

template <typename TEdit>
void TMotionEditor::Edit(TEdit&& edit) {
    // The state before the edit; its Status takes the edit's message once the edit succeeds, so
    // one message labels both the status line and the undo entry.
    TState before{document_, selection_, cursor_, {}};
    try {
        before.Status = edit();
    } catch (...) {
        document_ = std::move(before.Document);
        selection_ = std::move(before.Selection);
        cursor_ = before.Cursor;
        throw;
    }
    status_ = before.Status;
    // An edit that leaves the text as it was (an ease the key had) is nothing to undo.
    if (document_.Text() == before.Document.Text()) return;
    undo_.push_back(std::move(before));
    // A real change voids the redo history.
    redo_.clear();
}

void TMotionEditor::InsertKey(const TPose& sliders) {
    Edit([&] {
        TMotionKey key;
        key.TimeMs = cursor_;
        // The new key sits at the cursor and holds only the sliders that differ from what the
        // motion shows there.
        key.Settings = Differing(sliders, PoseAtCursor());
        // The move it splits keeps its ease on both sides.
        const auto& keys = Motion().Keys;
        const auto next =
            std::find_if(keys.begin(), keys.end(), [&](const TMotionKey& k) { return k.TimeMs > cursor_; });
        // Ease comes from the next later key, or from the last key when the cursor is past every
        // key; the first key of an empty motion keeps TMotionKey's default.
        if (next != keys.end()) key.Ease = next->Ease;
        if (next == keys.end() && !keys.empty()) key.Ease = keys.back().Ease;
        // InsertKey returns the new key's index, which becomes the selection.
        const int index = document_.InsertKey(key);
        Select({index});
        return KeyText(index);
    });
}

void TMotionEditor::AppendKey(const TPose& sliders, std::int32_t gapMs) {
    Edit([&] {
        // The motors the motion has not reached go in where they stand off their start-up pose.
        TObservedPose pose;
        // Compared with the pose at the end of the pass, so the appended key holds only changes
        // from where the motion ends.
        const TMotionPose shown = ShownPoseAt(Motion().PassLengthMs());
        for (std::size_t m = 0; m < sliders.size(); ++m)
            if (sliders[m] && *sliders[m] != shown[m]) pose[m] = sliders[m];
        const int index = document_.AppendPose(pose, gapMs);
        Select({index});
        return KeyText(index);
    });
}

void TMotionEditor::StoreIntoKey(const TPose& sliders) {
    Edit([&] {
        const int index = SelectedKey();
        // A copy of the key is changed and ChangeKey puts it back at the same index.
        TMotionKey key = Motion().Keys[std::size_t(index)];
        const TMotionPose reached = PoseAtKey(index);
        // First the motors the key already sets take their slider values, even where they equal
        // what was reached; a motor whose slider is unset keeps the key's setting. Then motors
        // that differ from the pose at the key and are not yet in it are added.
        for (TMotorSetting& s : key.Settings)
            if (std::size_t(s.Motor) < sliders.size() && sliders[std::size_t(s.Motor)])
                s.Setting = *sliders[std::size_t(s.Motor)];
        for (const TMotorSetting& s : Differing(sliders, reached))
            if (std::none_of(key.Settings.begin(), key.Settings.end(),
                             [&](const TMotorSetting& k) { return k.Motor == s.Motor; }))
                key.Settings.push_back(s);
        document_.ChangeKey(index, key);
        return KeyText(index);
    });
}

void TMotionEditor::DuplicateKeys(std::int32_t gapMs) {
    Edit([&] {
        // Called only for its throw: with nothing selected the edit fails before anything changes.
        SelectedKey();
        const auto& keys = Motion().Keys;
        const std::vector<int> originals = selection_;
        std::vector<TMotionKey> copies;
        for (const int index : originals) copies.push_back(keys[std::size_t(index)]);
        const std::int32_t first = copies.front().TimeMs;
        std::int32_t offset = 0;
        const int only = originals.front();
        // One key with a later neighbour: the copy goes halfway, so keys at 100 and 400 ms put it
        // at 250 ms; a gap under 2 ms leaves no whole millisecond between them.
        if (originals.size() == 1 && only + 1 < int(keys.size())) {
            const std::int32_t next = keys[std::size_t(only) + 1].TimeMs;
            if (next - first < 2)
                throw EMotionEdit("no time between the keys at " + std::to_string(first) + " and " +
                                  std::to_string(next) + " ms for a copy");
            offset = (next - first) / 2;
        } else {
            // Otherwise the copies go past the end of the pass, at least 1 ms later, keeping their
            // spacing: a 1000 ms pass, gapMs 200 and a first key at 300 ms give offset 900, so the
            // copies start at 1200 ms.
            offset = Motion().PassLengthMs() + std::max(gapMs, 1) - first;
        }
        std::vector<int> made;
        for (TMotionKey copy : copies) {
            copy.TimeMs += offset;
            made.push_back(document_.InsertKey(copy));
        }
        // Indexes of the copies, which later insertions after them did not move.
        Select(made);
        if (copies.size() == 1)
            return "key at " + std::to_string(first) + " ms copied to " + std::to_string(first + offset) + " ms";
        return "copied " + Plural(copies.size(), "key") + " to " + std::to_string(first + offset) + " ms and after";
    });
}

void TMotionEditor::DeleteKeys() {
    Edit([&] {
        SelectedKey();
        const std::vector<int> gone = selection_;
        const std::string what = gone.size() == 1 ? KeyText(gone.front()) : Plural(gone.size(), "key");
        // Deleted from the highest index down, since each deletion shifts the indexes after it.
        for (auto it = gone.rbegin(); it != gone.rend(); ++it) document_.DeleteKey(*it);
        // The key before the first deleted one becomes the selection; deleting from index 0 leaves
        // nothing selected.
        const int before = gone.front() - 1;
        selection_.clear();
        if (before >= 0) Select({before});
        // Pulls the cursor back inside the pass, which may now be shorter.
        SetCursor(cursor_);
        return "deleted the " + what;
    });
}

void TMotionEditor::RetimeKey(std::int32_t timeMs) {
    Edit([&] {
        const int index = SelectedKey();
        TMotionKey key = Motion().Keys[std::size_t(index)];
        const std::int32_t was = key.TimeMs;
        key.TimeMs = timeMs;
        // The selection moves to the index ChangeKey returns for the retimed key.
        Select({document_.ChangeKey(index, key)});
        return "key at " + std::to_string(was) + " ms moved to " + std::to_string(timeMs) + " ms";
    });
}

void TMotionEditor::MoveKeys(std::int32_t deltaMs) {
    Edit([&] {
        SelectedKey();
        const auto& keys = Motion().Keys;
        std::vector<std::int32_t> times;
        for (const int index : selection_) times.push_back(keys[std::size_t(index)].TimeMs + deltaMs);
        // Checked before anything moves, so that a key moved first cannot hold up one after it.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const bool selected = std::binary_search(selection_.begin(), selection_.end(), int(i));
            for (const std::int32_t t : times) {
                // Each new time is checked against each unselected key: moving a key at 100 ms by
                // +50 fails when an unselected key sits at 150 ms, but not when that key is
                // selected too.
                if (t < 0 || t > LatestKeyTime)
                    throw EMotionEdit("time " + std::to_string(t) + " is outside 0.." + std::to_string(LatestKeyTime));
                if (!selected && keys[i].TimeMs == t)
                    throw EMotionEdit("a key at " + std::to_string(t) + " ms is there already");
            }
        }
        // Later keys first when moving later, earlier first when moving earlier: a key only
        // passes keys that stay or have moved already, so the indexes still to move hold.
        std::vector<int> order = selection_;
        if (deltaMs > 0) std::reverse(order.begin(), order.end());
        for (const int index : order) {
            TMotionKey key = Motion().Keys[std::size_t(index)];
            key.TimeMs += deltaMs;
            document_.ChangeKey(index, key);
        }
        const std::size_t count = order.size();
        std::vector<int> now;
        for (std::size_t i = 0; i < Motion().Keys.size(); ++i)
            if (std::find(times.begin(), times.end(), Motion().Keys[i].TimeMs) != times.end()) now.push_back(int(i));
        Select(now);
        // With one key the message reads 'key moved by' without a count.
        return (count == 1 ? "key" : Plural(count, "key")) + " moved by " + std::to_string(deltaMs) + " ms to " +
               std::to_string(Motion().Keys[std::size_t(now.front())].TimeMs) + " ms";
    });
}

void TMotionEditor::MirrorKeys() {
    Edit([&] {
        SelectedKey();
        // An unchanged text gives the 'own mirror image' message and also means Edit records no
        // undo entry.
        const std::string before = document_.Text();
        for (const int index : selection_) document_.MirrorKey(index);
        if (document_.Text() == before)
            return selection_.size() == 1
                       ? "the key at " + std::to_string(Motion().Keys[std::size_t(selection_.front())].TimeMs) +
                             " ms is its own mirror image"
                       : "the " + Plural(selection_.size(), "key") + " are their own mirror images";
        if (selection_.size() == 1) return "mirrored the " + KeyText(selection_.front());
        return "mirrored " + Plural(selection_.size(), "key");
    });
}

void TMotionEditor::MirrorOnto(TSide from) {
    // `from` names the side copied; onSide picks its motors by body part in MotorMap.
    const bool right = from == TSide::Right;
    const auto onSide = [&](std::size_t motor) {
        const TBodyPart part = MotorMap[motor].Part;
        return right ? part == TBodyPart::RightArm || part == TBodyPart::RightLeg
                     : part == TBodyPart::LeftArm || part == TBodyPart::LeftLeg;
    };
    const std::string sides = right ? "right side onto the left" : "left side onto the right";
    Edit([&] {
        SelectedKey();
        std::vector<TMotorSetting> written;
        for (const int index : selection_) {
            // The side as the figure stands at the key, whichever key set it.
            const TMotionPose reached = PoseAtKey(index);
            std::vector<TMotorSetting> side;
            for (std::size_t m = 0; m < reached.size(); ++m)
                if (onSide(m)) side.push_back({static_cast<std::int32_t>(m), reached[m]});
            TMotionKey key = Motion().Keys[std::size_t(index)];
            for (const TMotorSetting& mirrored : MirroredSettings(side)) {
                // A mirrored setting the figure already holds at that key is not written, so only
                // real changes enter the key and the message.
                if (reached[std::size_t(mirrored.Motor)] == mirrored.Setting) continue;
                // Any setting the key had for that motor is replaced, not duplicated.
                std::erase_if(key.Settings, [&](const TMotorSetting& s) { return s.Motor == mirrored.Motor; });
                key.Settings.push_back(mirrored);
                written.push_back(mirrored);
            }
            document_.ChangeKey(index, key);
        }
        const std::string where =
            selection_.size() == 1
                ? "the key at " + std::to_string(Motion().Keys[std::size_t(selection_.front())].TimeMs) + " ms"
                : Plural(selection_.size(), "key");
        if (written.empty()) return sides + " in " + where + ": mirrored already";
        return sides + " in " + where + ": " + MotorsText(written);
    });
}

void TMotionEditor::ApplyPose(const std::string& name) {
    Edit([&] {
        SelectedKey();
        const std::vector<TNamedPose> poses = Poses();
        // Looked up in Poses(), so a pose of the motion hides a library pose of the same name.
        const auto pose = std::find_if(poses.begin(), poses.end(), [&](const TNamedPose& p) { return p.Name == name; });
        if (pose == poses.end()) throw EMotionEdit("no pose named " + QuoteWord(name));
        std::error_code error;
        const TPoseFolder folder = FolderOf(file_);
        // A library pose from poses.txt in the motion's own folder is brought into the document by
        // reading that file, so the key can name it; a library from elsewhere only adds its
        // settings.
        if (Motion().FindPose(name) == nullptr && folder &&
            std::filesystem::equivalent(libraryFile_.parent_path().empty() ? "." : libraryFile_.parent_path(), *folder,
                                        error))
            document_.ReadPoseFile(libraryFile_.filename().string());
        const bool named = Motion().FindPose(name) != nullptr;
        for (const int index : selection_) {
            TMotionKey key = Motion().Keys[std::size_t(index)];
            // Pose settings overwrite the key's own for the same motors and add the rest; motors
            // the pose leaves out keep the key's settings.
            for (const TMotorSetting& p : pose->Settings) {
                const auto own = std::find_if(key.Settings.begin(), key.Settings.end(),
                                              [&](const TMotorSetting& s) { return s.Motor == p.Motor; });
                if (own != key.Settings.end())
                    own->Setting = p.Setting;
                else
                    key.Settings.push_back(p);
            }
            // When the document does not hold the pose, the key's pose name is cleared.
            key.PoseName = named ? name : "";
            document_.ChangeKey(index, key);
        }
        return "pose " + name + " into the " +
               (selection_.size() == 1 ? KeyText(selection_.front()) : Plural(selection_.size(), "key"));
    });
}

void TMotionEditor::SetEase(TEase ease) {
    Edit([&] {
        SelectedKey();
        // Keys that had this ease already leave the text as it was, so Edit records nothing when
        // all of them did.
        for (const int index : selection_) {
            TMotionKey key = Motion().Keys[std::size_t(index)];
            key.Ease = ease;
            document_.ChangeKey(index, key);
        }
        return "ease " + std::string(EaseName(ease)) + " into the " +
               (selection_.size() == 1
                    ? "key at " + std::to_string(Motion().Keys[std::size_t(selection_.front())].TimeMs) + " ms"
                    : Plural(selection_.size(), "key"));
    });
}

void TMotionEditor::Undo() {
    if (undo_.empty()) {
        status_ = "nothing to undo";
        return;
    }
    TState state = std::move(undo_.back());
    undo_.pop_back();
    // The current state goes on the redo stack under the undone edit's message, so Redo returns to
    // it.
    redo_.push_back({document_, selection_, cursor_, state.Status});
    document_ = std::move(state.Document);
    selection_ = std::move(state.Selection);
    cursor_ = state.Cursor;
    status_ = "undid: " + state.Status;
}

void TMotionEditor::Redo() {
    if (redo_.empty()) {
        status_ = "nothing to redo";
        return;
    }
    TState state = std::move(redo_.back());
    redo_.pop_back();
    // The mirror of Undo: the current state goes back on the undo stack under the same message.
    undo_.push_back({document_, selection_, cursor_, state.Status});
    document_ = std::move(state.Document);
    selection_ = std::move(state.Selection);
    cursor_ = state.Cursor;
    status_ = "redid: " + state.Status;
}

std::optional<TMotionEditor::TSpan> TMotionEditor::SelectionSpan() const {
    if (selection_.empty()) return std::nullopt;
    const auto& keys = Motion().Keys;
    // One selected key spans from the key before it, the move leading into it, or from itself when
    // it is the first; several span first to last selected. Keys at 0, 200 and 500 ms with only
    // the third selected give 200..500.
    const int first = selection_.size() == 1 ? std::max(selection_.front() - 1, 0) : selection_.front();
    return TSpan{keys[std::size_t(first)].TimeMs, keys[std::size_t(selection_.back())].TimeMs};
}

}  // namespace kzmv
