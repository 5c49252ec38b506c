#pragma once
// The panel's motion editor without its window: the motion being edited and its file, the keys
// selected, the time cursor, the edits (each undone and redone as one step), and what the last
// action did in words for the status line. The window (motion_editor_view.h) shows it and turns
// the user's keys and clicks into these calls; the sliders come in as a TPose.
//
//   TMotionEditor editor;
//   editor.Open("motions/wave.motion");
//   editor.Select({2});                      // the figure and the sliders go to PoseAtKey(2)
//   editor.StoreIntoKey(sliders);            // "key at 700 ms: motors 0 and 2"
//   editor.Undo();                           // "undid: key at 700 ms: motors 0 and 2"
//   editor.Save();
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "motion_files/motion_editing.h"
#include "motion_files/motion_schedule.h"
#include "tools/kzmv507-panel/pose_file.h"

namespace kzmv {

// "motors 0 and 2", "motor 11", "motors 0, 2 and 11", "no motors".
std::string MotorsText(const std::vector<TMotorSetting>& settings);

class TMotionEditor {
public:
    // A new motion without a file.
    TMotionEditor() = default;

    // The file. Open and SaveAs throw Exception (the file cannot be read or written, or its
    // text has a fault) and then change nothing.
    void New();
    void Open(const std::filesystem::path& file);
    void Save();  // to File(), which must not be empty
    void SaveAs(const std::filesystem::path& file);
    const std::filesystem::path& File() const { return file_; }
    bool Modified() const { return document_.Text() != savedText_; }
    // "wave.motion", "new motion", with " *" while modified.
    std::string Title() const;

    const TMotion& Motion() const { return document_.Motion(); }
    const TMotionDocument& Document() const { return document_; }

    // Named poses to apply: the motion's own (a key names these as "@NAME"), then those of the
    // pose library (poses.txt beside the motion, or one read with ReadPoseLibrary) the motion
    // does not have. Applying a library pose makes the motion read the library where it lies
    // in the motion's folder (a line "poses FILE"), so the key names it too; a library kept
    // elsewhere gives the key its settings.
    std::vector<TNamedPose> Poses() const;
    // Reads a pose file as the library; throws Exception and then keeps the library it had.
    void ReadPoseLibrary(const std::filesystem::path& file);

    // The selected keys: indexes into Motion().Keys, ascending. The first is the one an edit of
    // a single key (store, re-time) changes.
    const std::vector<int>& Selection() const { return selection_; }
    // Selects these keys (out of range ones dropped) and puts the cursor on the first.
    void Select(std::vector<int> keys);

    // The time cursor, within 0 and the motion's length.
    std::int32_t Cursor() const { return cursor_; }
    void SetCursor(std::int32_t timeMs);
    // The pose at the cursor and at a key as the editor shows it: the settings the schedule has
    // there (easing included), as the motion plays from the start-up pose, so the motors it has
    // not reached stand at their start-up settings. Without keys, none is reached.
    TMotionPose PoseAtCursor() const;
    TMotionPose PoseAtKey(int key) const;

    // Edits. Each throws EMotionEdit for one the motion cannot take (a time taken, nothing
    // selected) and then changes nothing; each is one step for Undo.
    //
    // A key at the cursor with the sliders that differ from the pose there (PoseAtCursor).
    void InsertKey(const TPose& sliders);
    // A key `gapMs` after the last one with the sliders that differ from where the motion ends.
    void AppendKey(const TPose& sliders, std::int32_t gapMs);
    // The sliders into the selected key: the motors it names take the sliders' settings, and a
    // motor whose slider differs from the pose at the key (PoseAtKey) joins it.
    void StoreIntoKey(const TPose& sliders);
    // One key: a copy half-way to the next key, or `gapMs` after the last. Several: copies of
    // them all after the last key, `gapMs` after it, as far apart as they were.
    void DuplicateKeys(std::int32_t gapMs);
    void DeleteKeys();
    // The selected key to another time (among the others if it passes them).
    void RetimeKey(std::int32_t timeMs);
    // The selected keys `deltaMs` later (earlier when negative).
    void MoveKeys(std::int32_t deltaMs);
    void MirrorKeys();
    // The mirror image of one side's arm and leg, as they stand at each selected key, onto the
    // other side's: both sides then move alike (a wave of both arms from one). The key names
    // the other side's motors that differ from their mirror image.
    enum class TSide { Right, Left };
    void MirrorOnto(TSide from);
    // The pose's settings into each selected key (its other motors stay).
    void ApplyPose(const std::string& name);
    // How the moves into the selected keys run.
    void SetEase(TEase ease);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    void Undo();
    void Redo();

    // What the last action did: "key at 1500 ms: motors 0 and 2"; each action replaces it.
    const std::string& Status() const { return status_; }
    void SetStatus(std::string status) { status_ = std::move(status); }

    // What playing the selection plays: from the first selected key to the last (one key: the
    // move into it from the key before). None without a selection.
    struct TSpan {
        std::int32_t FromMs = 0, ToMs = 0;
    };
    std::optional<TSpan> SelectionSpan() const;

private:
    struct TState {
        TMotionDocument Document;
        std::vector<int> Selection;
        std::int32_t Cursor = 0;
        std::string Status;  // what the edit that led away from this state did
    };

    TMotionDocument document_;
    std::filesystem::path file_;
    std::string savedText_;
    std::vector<TNamedPose> library_;
    std::filesystem::path libraryFile_;
    std::vector<int> selection_;
    std::int32_t cursor_ = 0;
    std::string status_ = "new motion";
    std::vector<TState> undo_, redo_;

    int SelectedKey() const;
    TMotionPose ShownPoseAt(std::int32_t timeMs) const;
    // Runs an edit of the document as one step to undo; `status` is what it did.
    template <typename TEdit>
    void Edit(TEdit&& edit);
    void Load(TMotionDocument document, const std::filesystem::path& file, std::string text);
    void ReadLibraryBeside();
    std::string KeyText(int key) const;
};

}  // namespace kzmv
