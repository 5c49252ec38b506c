// The motion editor's state and edits without a window: each edit on a motion opened from disk,
// with the words it reports; refused edits change nothing; undo and redo step back and forth
// through any run of edits to the very texts they passed; saving keeps the hand-written lines,
// and the pose library beside the motion is named by the keys it gives a pose to.
//
//   <folder>/poses.txt      the library: up, down
//   <folder>/m.motion       the motion edited
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/temporary_folder.h"
#include "tools/kzmv507-panel/motion_editor.h"

namespace kzmv {

// gtest finds this PrintTo by argument-dependent lookup in TMotorSetting's namespace, so a failed
// comparison of settings prints {motor, setting} instead of raw bytes.
void PrintTo(const TMotorSetting& s, std::ostream* out) { *out << "{" << s.Motor << ", " << s.Setting << "}"; }

namespace {

namespace fs = std::filesystem;

// The motion text has a comment line and then three keys, at 0, 400 and 800 ms. Each key is a
// time, then motor/setting pairs, then a trailing comment. Undo is checked against this text byte
// for byte, so its spacing matters.
const std::string Start =
    "# a wave\n"
    "0      1 0   2 127  0 127   # arm out\n"
    "400    2 191                # turned\n"
    "800    0 210                # forearm up\n";

// Motors not named here stay unset. The three set motors are the last values the keys of Start
// give them by 800 ms: motor 0 at 210, motor 1 at 0 and motor 2 at 191.
TPose Sliders(std::initializer_list<std::pair<int, std::int32_t>> settings) {
    TPose pose;
    // The motion's pose at 800 ms, then the changes.
    pose[0] = 210, pose[1] = 0, pose[2] = 191;
    // The changes are applied in order, so a later pair for the same motor wins. For example,
    // Sliders({{0, 150}, {11, 60}}) gives 0=150, 1=0, 2=191 and 11=60.
    for (const auto& [motor, setting] : settings) pose[std::size_t(motor)] = setting;
    return pose;
}

// Every test starts from a fresh folder holding both files, with the editor already open on
// m.motion: three keys and no edit made yet.
class MotionEditor : public testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        // The pose "up" sets motors 1, 2 and 0, in that order, to 0, 191 and 254. The pose "down"
        // sets only motor 1, to 127. The status messages list motors in the order a pose gives
        // them.
        std::ofstream(folder_ / "poses.txt") << "pose up 1 0 2 191 0 254\npose down 1 127\n";
        std::ofstream(folder_ / "m.motion") << Start;
        // Opening the motion also reads poses.txt from the same folder; the first test expects two
        // poses from it.
        editor_.Open(folder_ / "m.motion");
    }
    std::string Saved() const {
        // Binary mode, so the comparison sees the saved bytes and line endings exactly as written.
        std::ifstream in(folder_ / "m.motion", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A key is found by its position in Motion().Keys. Inserting or moving keys shifts these
    // positions, so the indices in the tests follow each edit.
    std::vector<TMotorSetting> KeySettings(int key) const { return editor_.Motion().Keys[std::size_t(key)].Settings; }

    TMotionEditor editor_;
};

TEST_F(MotionEditor, OpensWithItsLibraryAndSaysWhatItOpened) {
    EXPECT_EQ(editor_.Status(), "opened m.motion: 3 keys over 800 ms");
    EXPECT_EQ(editor_.Title(), "m.motion");
    EXPECT_FALSE(editor_.Modified());
    ASSERT_EQ(editor_.Poses().size(), 2u);
    EXPECT_EQ(editor_.Poses()[0].Name, "up");
    // A failed Open throws EFOpenError and must not replace the motion already open.
    EXPECT_THROW(editor_.Open(folder_ / "missing.motion"), EFOpenError);
    EXPECT_EQ(editor_.File(), folder_ / "m.motion") << "a file that does not open leaves the motion open";
}

TEST_F(MotionEditor, EachEditSaysWhatItDid) {
    editor_.SetCursor(600);
    // The cursor, not a selection, gives the new key its time. Motors 1 and 2 on the sliders equal
    // the motion at 600 ms, so they are left out. The key lands between 400 and 800 as index 2 and
    // becomes the selection.
    editor_.InsertKey(Sliders({{0, 150}, {11, 60}}));
    EXPECT_EQ(editor_.Status(), "key at 600 ms: motors 0 and 11");
    // At 600 ms the forearm is half-way up (169), the head not reached: both go into the key.
    EXPECT_EQ(KeySettings(2), (std::vector<TMotorSetting>{{0, 150}, {11, 60}}));
    EXPECT_EQ(editor_.Selection(), std::vector<int>{2});

    // Selecting a key moves the cursor to its time.
    editor_.Select({1});
    EXPECT_EQ(editor_.Cursor(), 400);
    // At 400 ms the motion has motor 0 at 127, so the slider's 210 differs and is stored; motor
    // 1's 0 matches and is not. The key's own motor 2 keeps its first place, and the new motors
    // follow in motor order.
    editor_.StoreIntoKey(Sliders({{2, 200}, {3, 90}}));
    EXPECT_EQ(editor_.Status(), "key at 400 ms: motors 2, 0 and 3");
    EXPECT_EQ(KeySettings(1), (std::vector<TMotorSetting>{{2, 200}, {0, 210}, {3, 90}}))
        << "its own motor stored, and those whose sliders differ from the pose there";

    editor_.Select({3});
    // The key at 800 is the last one, so its copy goes the full 250 ms later, at 1050.
    editor_.DuplicateKeys(250);
    EXPECT_EQ(editor_.Status(), "key at 800 ms copied to 1050 ms");
    editor_.Select({0});
    // 250 ms after 0 would reach or pass the key at 400, so the copy goes half-way, at 200. The
    // keys are now 0, 200, 400, 600, 800 and 1050.
    editor_.DuplicateKeys(250);
    EXPECT_EQ(editor_.Status(), "key at 0 ms copied to 200 ms") << "half-way to the next key";
    editor_.Select({3, 4});
    // Several keys are copied after the last key (1050 + 100 = 1150) and keep their spacing: 600
    // and 800 become 1150 and 1350. The copies are selected at indices 6 and 7.
    editor_.DuplicateKeys(100);
    EXPECT_EQ(editor_.Status(), "copied 2 keys to 1150 ms and after");
    EXPECT_EQ(editor_.Selection(), (std::vector<int>{6, 7}));
    EXPECT_EQ(editor_.Motion().Keys[7].TimeMs, 1350);

    // Only the first selected key is retimed, from 1150 to 1100.
    editor_.RetimeKey(1100);
    EXPECT_EQ(editor_.Status(), "key at 1150 ms moved to 1100 ms");
    editor_.Select({6, 7});
    // 1100 − 60 = 1040 and 1350 − 60 = 1290. The key at 1040 now falls before 1050, so it moves to
    // index 5.
    editor_.MoveKeys(-60);
    EXPECT_EQ(editor_.Status(), "2 keys moved by -60 ms to 1040 ms");
    EXPECT_EQ(editor_.Motion().Keys[5].TimeMs, 1040) << "the first passed the key at 1050 ms";
    // The keys at 1040 and 1290 go. The selection becomes index 4, the key at 800, just before
    // where the first deleted key stood.
    editor_.DeleteKeys();
    EXPECT_EQ(editor_.Status(), "deleted the 2 keys");
    EXPECT_EQ(editor_.Selection(), std::vector<int>{4});

    editor_.Select({2});
    // The key at 400 holds motors 2, 0 and 3. Mirroring gives 10, 8 and 3 in the same order; motor
    // 3 maps to itself.
    editor_.MirrorKeys();
    EXPECT_EQ(editor_.Status(), "mirrored the key at 400 ms: motors 10, 8 and 3");
    editor_.SetEase(TEase::InOut);
    EXPECT_EQ(editor_.Status(), "ease in-out into the key at 400 ms");
}

// Each case reopens the motion, runs its preparation, and records the text and whether undo is
// possible. The edit must then throw EMotionEdit with the exact message and leave both unchanged,
// so a refused edit adds no undo step.
TEST_F(MotionEditor, RefusedEditsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> edit;
        std::string message;
    };
    // The returned lambda captures the vector by value, so it stays valid after select returns and
    // can run later inside the loop.
    const auto select = [&](std::vector<int> keys) { return [this, keys] { editor_.Select(keys); }; };
    const Case cases[] = {
        {"a key where one is", [] {},
         [&] {
             // After Open the cursor is at 0 ms, where the first key already stands.
             editor_.InsertKey(Sliders({{5, 5}}));
         },
         "a key at 0 ms is there already"},
        {"a key into nothing selected", [] {}, [&] { editor_.StoreIntoKey(Sliders({})); }, "no key is selected"},
        {"a time taken", select({1}), [&] { editor_.RetimeKey(800); }, "a key at 800 ms is there already"},
        {"moved onto a key", select({0}), [&] { editor_.MoveKeys(400); }, "a key at 400 ms is there already"},
        {"moved before the start", select({1, 2}), [&] { editor_.MoveKeys(-401); }, "time -1 is outside 0..86400000"},
        {"no room for a copy",
         [&] {
             // This builds keys at 1 and 2 ms, with the one at 1 selected last. Its copy would
             // have to go half-way between them, and there is no whole millisecond there.
             editor_.SetCursor(2);
             editor_.InsertKey(Sliders({{7, 7}}));
             editor_.SetCursor(1);
             editor_.InsertKey(Sliders({}));
         },
         [&] { editor_.DuplicateKeys(10); }, "no time between the keys at 1 and 2 ms for a copy"},
        {"a pose unknown", select({1}), [&] { editor_.ApplyPose("sideways"); }, "no pose named 'sideways'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor_.Open(folder_ / "m.motion");
        c.prepare();
        const std::string text = editor_.Document().Text();
        const bool couldUndo = editor_.CanUndo();
        try {
            c.edit();
            // This line is reached only if the edit did not throw.
            ADD_FAILURE() << "done: " << editor_.Status();
        } catch (const EMotionEdit& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(editor_.Document().Text(), text);
        EXPECT_EQ(editor_.CanUndo(), couldUndo) << "nothing to undo of it";
    }
}

TEST_F(MotionEditor, OneSideMirroredOntoTheOther) {
    // The right forearm up at 800 ms, the arm turned at 400 ms and out since 0 ms: the left arm
    // follows as in a mirror, whichever key set the right arm's motors. Its upper arm stands
    // out at its start-up setting, the mirror image already: the key leaves it out.
    editor_.Select({2});
    // Motors 1 and 2 on the sliders equal the motion at 800 ms, so only motor 0's 254 is stored.
    editor_.StoreIntoKey(Sliders({{0, 254}}));
    // The right side's settings in force at this key are copied to the left. Here 254 on motor 0
    // becomes 0 on motor 8, and 191 on motor 2 becomes 63 on motor 10.
    editor_.MirrorOnto(TMotionEditor::TSide::Right);
    EXPECT_EQ(editor_.Status(), "right side onto the left in the key at 800 ms: motors 8 and 10");
    EXPECT_EQ(KeySettings(2), (std::vector<TMotorSetting>{{0, 254}, {8, 0}, {10, 63}}));
    // An earlier key: the left arm as the right arm stands there.
    editor_.Select({1});
    // At 400 ms only motor 10 needs setting; motor 8 already matches there, so the key gains just
    // {10, 63}.
    editor_.MirrorOnto(TMotionEditor::TSide::Right);
    EXPECT_EQ(KeySettings(1), (std::vector<TMotorSetting>{{2, 191}, {10, 63}}));
    editor_.Select({2});
    editor_.MirrorOnto(TMotionEditor::TSide::Left);
    EXPECT_EQ(editor_.Status(), "left side onto the right in the key at 800 ms: mirrored already");
    // Mirroring onto a side writes no ease into any key.
    EXPECT_EQ(editor_.Document().Text().find("ease"), std::string::npos);
}

// Motors 1 and 9 both hold 100, so swapping them changes nothing. The edit is refused softly: a
// status, no text change, no modified flag and no undo step. It does not throw.
TEST_F(MotionEditor, AKeyThatIsItsOwnMirrorImageIsLeftAsItIs) {
    const std::string both =
        "0      1 100  9 100   # both arms half down\n"
        "300    0 200\n";
    std::ofstream(folder_ / "both.motion") << both;
    editor_.Open(folder_ / "both.motion");
    editor_.Select({0});
    editor_.MirrorKeys();
    EXPECT_EQ(editor_.Status(), "the key at 0 ms is its own mirror image");
    EXPECT_EQ(editor_.Document().Text(), both) << "pairs in their order, the line as written";
    EXPECT_FALSE(editor_.Modified());
    editor_.Undo();
    EXPECT_EQ(editor_.Status(), "nothing to undo") << "the mirroring was no step";
    // With a key that is not its own mirror image, the selection is mirrored.
    editor_.Select({0, 1});
    editor_.MirrorKeys();
    EXPECT_EQ(editor_.Status(), "mirrored 2 keys");
    // Once the selection holds a key that differs, every key is mirrored. The first key keeps its
    // line as written; 200 on motor 0 at 300 ms becomes 54 on motor 8, and that rewritten line has
    // its own spacing.
    EXPECT_EQ(editor_.Document().Text(),
              "0      1 100  9 100   # both arms half down\n"
              "300     8 54\n");
}

TEST_F(MotionEditor, ALibraryPoseBesideTheMotionIsNamedByTheKey) {
    editor_.Select({1});
    // A pose applied from the library next to the motion names all the pose's motors, in the
    // pose's order.
    editor_.ApplyPose("up");
    EXPECT_EQ(editor_.Status(), "pose up into the key at 400 ms: motors 1, 2 and 0");
    editor_.Save();
    // Saving adds a "poses poses.txt" line after the leading comment. The key is written as @up,
    // and its trailing comment stays in place.
    EXPECT_EQ(Saved(),
              "# a wave\n"
              "poses poses.txt\n"
              "0      1 0   2 127  0 127   # arm out\n"
              "400     @up                 # turned\n"
              "800    0 210                # forearm up\n");
    // In memory the key holds the pose's resolved settings, not the name.
    EXPECT_EQ(editor_.Motion().Keys[1].Settings, (std::vector<TMotorSetting>{{1, 0}, {2, 191}, {0, 254}}));
    editor_.Undo();
    EXPECT_EQ(editor_.Document().Text(), Start);
    // The undo brings back the original text, but the file on disk now holds the pose, so the
    // motion counts as modified.
    EXPECT_TRUE(editor_.Modified());

    // A library from elsewhere gives its settings.
    fs::create_directory(folder_ / "other");
    std::ofstream(folder_ / "other" / "more.txt") << "pose low 1 200\n";
    editor_.ReadPoseLibrary(folder_ / "other" / "more.txt");
    editor_.Select({2});
    // "low" comes from a library outside the motion's folder. It is written as plain pairs
    // appended after the key's own, and no poses line is added.
    editor_.ApplyPose("low");
    EXPECT_EQ(editor_.Document().Text(),
              "# a wave\n"
              "0      1 0   2 127  0 127   # arm out\n"
              "400    2 191                # turned\n"
              "800     0 210 1 200         # forearm up\n");
}

TEST_F(MotionEditor, SavesWhatItEditedWithTheHandWrittenLines) {
    editor_.Select({2});
    // Only motor 0 differs from the motion at 800 ms, so the key's 210 becomes 220.
    editor_.StoreIntoKey(Sliders({{0, 220}}));
    EXPECT_TRUE(editor_.Modified());
    EXPECT_EQ(editor_.Title(), "m.motion *");
    editor_.Save();
    EXPECT_EQ(editor_.Status(), "saved m.motion");
    EXPECT_FALSE(editor_.Modified());
    EXPECT_EQ(Saved(),
              "# a wave\n0      1 0   2 127  0 127   # arm out\n400    2 191                # turned\n"
              "800     0 220               # forearm up\n");
    // A motion that reads a pose file cannot go where that file is not.
    editor_.Select({1});
    editor_.ApplyPose("up");
    fs::create_directory(folder_ / "elsewhere");
    // The motion now names poses.txt by its relative path, which the other folder lacks. SaveAs
    // throws EMotionFile, keeps the file name and writes nothing there.
    EXPECT_THROW(editor_.SaveAs(folder_ / "elsewhere" / "m.motion"), EMotionFile);
    EXPECT_EQ(editor_.File(), folder_ / "m.motion");
    EXPECT_FALSE(fs::exists(folder_ / "elsewhere" / "m.motion"));
    // New starts an empty motion and clears the undo history.
    editor_.New();
    EXPECT_EQ(editor_.Title(), "new motion");
    EXPECT_TRUE(editor_.Motion().Keys.empty());
    EXPECT_FALSE(editor_.CanUndo());
}

// The fixed seed makes every round repeat the same edits. Each of the 30 rounds reopens the motion
// and makes random edits until nine distinct changes are recorded; refused edits are skipped.
TEST_F(MotionEditor, UndoAndRedoWalkBackAndForthThroughAnyEdits) {
    std::mt19937 random(26);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        editor_.Open(folder_ / "m.motion");
        std::vector<std::string> texts{editor_.Document().Text()};
        while (texts.size() < 10) {
            const int keys = int(editor_.Motion().Keys.size());
            // At least one key always remains, because of the guard on DeleteKeys, so pick(0, keys
            // − 1) never gets a low above its high.
            editor_.Select({pick(0, keys - 1)});
            editor_.SetCursor(pick(0, 900));
            try {
                switch (pick(0, 7)) {
                    case 0: editor_.InsertKey(Sliders({{pick(0, 3), pick(0, 255)}})); break;
                    case 1: editor_.StoreIntoKey(Sliders({{pick(0, 3), pick(0, 255)}})); break;
                    case 2: editor_.DuplicateKeys(pick(1, 300)); break;
                    case 3:
                        if (keys > 1) editor_.DeleteKeys();
                        break;
                    case 4: editor_.MoveKeys(pick(-50, 50)); break;
                    case 5: editor_.MirrorKeys(); break;
                    case 6: editor_.SetEase(Eases[std::size_t(pick(0, 3))]); break;
                    case 7: editor_.ApplyPose(pick(0, 1) == 0 ? "up" : "down"); break;
                }
            } catch (const EMotionEdit&) {
                continue;
            }
            // An edit that changes nothing, such as mirroring a key that is its own mirror image,
            // adds no step, so only changed texts are recorded.
            if (editor_.Document().Text() != texts.back()) texts.push_back(editor_.Document().Text());
        }
        // Back to the start, then forth to the end, through the very same texts.
        for (std::size_t i = texts.size() - 1; i-- > 0;) {
            editor_.Undo();
            ASSERT_EQ(editor_.Document().Text(), texts[i]);
        }
        // Undoing all the way back to the opened text clears the modified flag.
        EXPECT_FALSE(editor_.Modified());
        for (std::size_t i = 1; i < texts.size(); ++i) {
            editor_.Redo();
            ASSERT_EQ(editor_.Document().Text(), texts[i]);
            // Calling rfind at position 0 is a starts-with test: every redo reports "redid: "
            // followed by its edit.
            EXPECT_EQ(editor_.Status().rfind("redid: ", 0), 0u);
        }
        EXPECT_FALSE(editor_.CanRedo());
    }
}

TEST_F(MotionEditor, WhatPlayingTheSelectionPlays) {
    // With nothing selected there is no span to play.
    EXPECT_FALSE(editor_.SelectionSpan());
    editor_.Select({1, 2});
    EXPECT_EQ(editor_.SelectionSpan()->FromMs, 400);
    EXPECT_EQ(editor_.SelectionSpan()->ToMs, 800);
    editor_.Select({2});
    // A single key spans from the key before it to itself: 400 to 800 for the key at 800.
    EXPECT_EQ(editor_.SelectionSpan()->FromMs, 400) << "one key: the move into it";
    editor_.Select({0});
    // The first key has no key before it, so its span ends at 0.
    EXPECT_EQ(editor_.SelectionSpan()->ToMs, 0);
}

}  // namespace
}  // namespace kzmv
