// Editing a motion as its text: what is not changed is written back byte for byte, a changed key
// keeps its comment, a key that passes another moves among the lines, eases and named poses stay
// true, refused edits change nothing, mirroring, and random edits that always read back as the
// motion edited.
#include <gtest/gtest.h>

#include <random>

#include "motion_files/motion_editing.h"

namespace kzmv {

// Lets googletest print a motor setting as {motor, setting} in failure messages. It sits in kzmv,
// beside the type, so argument-dependent lookup finds it.
void PrintTo(const TMotorSetting& s, std::ostream* out) { *out << "{" << s.Motor << ", " << s.Setting << "}"; }

namespace {

// Sets the entry of each listed motor, indexed by motor number; the other entries keep what a
// default pose holds.
TObservedPose Pose(std::initializer_list<std::pair<int, std::int32_t>> settings) {
    TObservedPose pose;
    for (const auto& [motor, setting] : settings) pose[std::size_t(motor)] = setting;
    return pose;
}

// Builds a key from a time, settings in the order given, and an ease that defaults to linear.
TMotionKey Key(std::int32_t time, std::vector<TMotorSetting> settings, TEase ease = TEase::Linear) {
    TMotionKey key;
    key.TimeMs = time;
    key.Settings = std::move(settings);
    key.Ease = ease;
    return key;
}

// The text reads back as the motion the document holds.
void ExpectReadsBack(const TMotionDocument& document) {
    // The document's text is read anew, and its motion must equal the one the document holds after
    // its edits. On a mismatch the text is printed.
    const TMotion read = TMotionDocument::Read(document.Text()).Motion();
    EXPECT_EQ(read, document.Motion()) << document.Text();
}

// Wave covers a pose, a key that starts from it, comments after keys, a blank line and an ease
// line. Its keys sit at 0, 300, 700 and 1000 ms, and only the last is eased in-out.
const std::string Wave =
    "# wave\n"
    "rate 25\n"
    "pose out 1 0 2 127\n"
    "0          @out  0 127       # start\n"
    "300        2 191             # turn\n"
    "\n"
    "700        0 200             # up\n"
    "ease in-out\n"
    "1000       0 150\n";

TEST(MotionDocument, WhatIsNotChangedIsWrittenBackByteForByte) {
    // The texts cover empty input, blank lines only, no final newline, CRLF endings, ease lines
    // with no key after them, and irregular spacing around a pose key.
    const char* const texts[] = {
        "",
        "\n\n",
        "0 1 1",
        "# only a comment, no keys yet\nrate 20\n",
        "0 1 1\r\n300 1 2   # windows lines\r\n",
        "ease in\n0 1 1\nease out\n100 1 2\nease in\n",
        "pose a 1 1\n0 @a 2 2\n  100   @a   # spaced\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TMotionDocument::Read(text).Text(), text);
    }
    EXPECT_EQ(TMotionDocument::Read(Wave).Text(), Wave);
    // A document made with no text writes nothing.
    EXPECT_EQ(TMotionDocument().Text(), "");
}

TEST(MotionDocument, AChangedKeyIsWrittenAnewWithItsComment) {
    TMotionDocument document = TMotionDocument::Read(Wave);
    TMotionKey key = document.Motion().Keys[2];
    key.Settings = {{0, 210}, {12, 90}};
    // The key keeps its time, so it keeps index 2.
    EXPECT_EQ(document.ChangeKey(2, key), 2);
    key = document.Motion().Keys[0];
    key.Settings.push_back({3, 140});
    document.ChangeKey(0, key);
    // A rewritten line pads its time to eight columns and single-spaces its settings, while its
    // comment keeps its column: "#" stays 29 characters in, as in the line read. Key 0 still says
    // @out because it still holds the pose's settings. Unchanged lines keep their own spacing.
    EXPECT_EQ(document.Text(),
              "# wave\n"
              "rate 25\n"
              "pose out 1 0 2 127\n"
              "0       @out 0 127 3 140     # start\n"
              "300        2 191             # turn\n"
              "\n"
              "700     0 210 12 90          # up\n"
              "ease in-out\n"
              "1000       0 150\n");
    ExpectReadsBack(document);
}

TEST(MotionDocument, AKeyThatPassesAnotherMovesAmongTheLines) {
    TMotionDocument document = TMotionDocument::Read(Wave);
    // ChangeKey returns the key's new index. Moved to 100 ms, the 1000 ms key passes the keys at
    // 300 and 700 and becomes key 1.
    TMotionKey key = document.Motion().Keys[3];  // 1000 ms, eased in-out
    key.TimeMs = 100;
    EXPECT_EQ(document.ChangeKey(3, key), 1);
    // After that move Keys[3] is the 700 ms key; at 2000 ms it passes nothing and keeps index 3.
    key = document.Motion().Keys[3];  // 700 ms, linear
    key.TimeMs = 2000;
    EXPECT_EQ(document.ChangeKey(3, key), 3);
    // Each key keeps its own ease: `ease` lines go where the ones above would say otherwise.
    EXPECT_EQ(document.Text(),
              "# wave\n"
              "rate 25\n"
              "pose out 1 0 2 127\n"
              "0          @out  0 127       # start\n"
              "ease in-out\n"
              "100     0 150\n"
              "ease linear\n"
              "300        2 191             # turn\n"
              "\n"
              "2000    0 200                # up\n"  // the last key still: it stays in its place
              "ease in-out\n");
    // The moved key leaves its old line. An "ease in-out" line goes above it at 100 ms, and an
    // "ease linear" line after it keeps the 300 ms key linear. The old "ease in-out" line now
    // follows the last key.
    ExpectReadsBack(document);
    EXPECT_EQ(document.Motion().Keys[1].Ease, TEase::InOut);
}

TEST(MotionDocument, AKeysEaseTakesOverTheEaseLineRightAboveIt) {
    // The one "ease in" line sets both key 1 and key 2.
    TMotionDocument document = TMotionDocument::Read("0 1 1\nease in   # slowly\n100 1 2\n200 1 3\n");
    for (const TEase ease : {TEase::Out, TEase::InOut, TEase::Linear}) {
        TMotionKey key = document.Motion().Keys[1];
        key.Ease = ease;
        // Each change rewrites the ease line right above key 1 in place instead of adding another.
        document.ChangeKey(1, key);
    }
    // One line for the key changed three times, its comment kept; the key after it keeps "in".
    EXPECT_EQ(document.Text(), "0 1 1\nease linear   # slowly\n100 1 2\nease in\n200 1 3\n");
    ExpectReadsBack(document);
    EXPECT_EQ(document.Motion().Keys[2].Ease, TEase::In);
}

TEST(MotionDocument, KeysGoInWhereTheirTimeSays) {
    // Each case starts from a text, inserts one key, and states the index it must get and the
    // whole text after.
    struct Case {
        const char* name;
        std::string text;
        TMotionKey key;
        int index;
        std::string result;
    };
    // New key lines pad the time to eight columns, and a key with no settings is its bare time. A
    // new key goes right after the key before it, so a comment above the next key stays with that
    // key and trailing lines stay last. With no key before, it goes just above the first key. A
    // key whose ease differs from the one in force gets its own ease line.
    const Case cases[] = {
        {"the first key of a new motion", "", Key(0, {{1, 0}}), 0, "0       1 0\n"},
        {"after comments and a rate", "# mine\nrate 20", Key(0, {{1, 0}}), 0, "# mine\nrate 20\n0       1 0\n"},
        {"before the first key, after the rate", "rate 20\n# a\n100 1 1\n", Key(50, {{2, 2}}), 0,
         "rate 20\n# a\n50      2 2\n100 1 1\n"},
        {"between two keys, right after the earlier", "0 1 1\n# about the next\n100 1 2\n", Key(50, {}), 1,
         "0 1 1\n50\n# about the next\n100 1 2\n"},
        {"at the end, after trailing lines", "0 1 1\n# end\n", Key(9, {{1, 9}}), 1, "0 1 1\n9       1 9\n# end\n"},
        {"an eased key after linear ones", "0 1 1\n", Key(10, {{1, 5}}, TEase::Out), 1,
         "0 1 1\nease out\n10      1 5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMotionDocument document = TMotionDocument::Read(c.text);
        EXPECT_EQ(document.InsertKey(c.key), c.index);
        EXPECT_EQ(document.Text(), c.result);
        ExpectReadsBack(document);
    }
    TMotionDocument document = TMotionDocument::Read("0 1 1\n100 1 2 # b\n200 1 3\n");
    // Deleting key 1 removes its whole line, the comment on it included.
    document.DeleteKey(1);
    EXPECT_EQ(document.Text(), "0 1 1\n200 1 3\n");
    document.DeleteKey(0);
    document.DeleteKey(0);
    // Once every key is deleted, the text is empty.
    EXPECT_EQ(document.Text(), "");
    EXPECT_TRUE(document.Motion().Keys.empty());
}

TEST(MotionDocument, RefusedEditsChangeNothing) {
    const std::string text = "0 1 1\n100 1 2\n";
    struct Case {
        const char* name;
        TMotionKey key;
        std::string message;
    };
    // Each refused key is tried both as a new key and as a replacement for key 0, and the text
    // must stay as read. The limits are times 0 to 86400000 ms, motors 0 to 25 and settings 0 to
    // 255.
    const Case cases[] = {
        {"a time taken", Key(100, {{1, 5}}), "a key at 100 ms is there already"},
        {"a negative time", Key(-1, {}), "time -1 is outside 0..86400000"},
        {"past a day", Key(86400001, {}), "time 86400001 is outside 0..86400000"},
        {"a motor outside 0..25", Key(50, {{26, 1}}), "motor 26 is outside 0..25"},
        {"a setting outside 0..255", Key(50, {{2, 256}}), "setting 256 of motor 2 is outside 0..255"},
        {"a motor twice", Key(50, {{2, 1}, {2, 3}}), "motor 2 is named twice in this key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMotionDocument document = TMotionDocument::Read(text);
        try {
            document.InsertKey(c.key);
            ADD_FAILURE() << "inserted";
        } catch (const EMotionEdit& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        try {
            document.ChangeKey(0, c.key);
            if (c.key.TimeMs != 100) ADD_FAILURE() << "changed";
        } catch (const EMotionEdit& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(document.Text(), text);
    }
    // A key may keep its own time.
    TMotionDocument document = TMotionDocument::Read(text);
    EXPECT_EQ(document.ChangeKey(1, Key(100, {{1, 7}})), 1);
}

TEST(MotionDocument, PosesBecomeKeysOfWhatChanged) {
    struct Case {
        const char* name;
        std::string text;
        TObservedPose pose;
        std::int32_t gap;
        std::string result;
    };
    // The new key goes gap ms after the last key and names only motors whose setting differs from
    // the pose the motion reaches at its end. For example, after "0 1 0" and "100 2 5", a pose of
    // 1 0 and 2 5 changes nothing, giving a bare key at 1100. The first key of a motion sits at 0
    // whatever the gap, and a gap of 0 becomes 1 ms.
    const Case cases[] = {
        {"the first key of an empty text", "", Pose({{1, 0}, {2, 191}}), 500, "0       1 0 2 191\n"},
        {"the first key after comments and a rate", "# mine\nrate 20", Pose({{12, 90}}), 500,
         "# mine\nrate 20\n0       12 90\n"},
        {"only what changed", "0 1 0 2 191\n", Pose({{1, 0}, {2, 150}, {3, 7}}), 250,
         "0 1 0 2 191\n250     2 150 3 7\n"},
        {"against the pose reached at the end", "0 1 0\n100 2 5\n", Pose({{1, 0}, {2, 5}}), 1000,
         "0 1 0\n100 2 5\n1100\n"},
        {"a gap of nothing is a millisecond", "0 1 0\n", Pose({{1, 9}}), 0, "0 1 0\n1       1 9\n"},
        {"motors the pose leaves alone stay out", "0 1 0\n", Pose({{5, 5}}), 10, "0 1 0\n10      5 5\n"},
        {"with the ease of the key before", "0 1 0\nease in\n10 1 1\n", Pose({{1, 5}}), 10,
         "0 1 0\nease in\n10 1 1\n20      1 5\n"},
    };
    // In the last case the key at 20 ms gets no ease line, so it runs eased in like the key before
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMotionDocument document = TMotionDocument::Read(c.text);
        document.AppendPose(c.pose, c.gap);
        EXPECT_EQ(document.Text(), c.result);
        ExpectReadsBack(document);
    }
    struct Fault {
        const char* name;
        std::string text;
        TObservedPose pose;
        std::string message;
    };
    const Fault faults[] = {
        {"a setting a motion cannot hold", "0 1 0\n", Pose({{1, 256}}), "setting 256 of motor 1 is outside 0..255"},
        {"past 24 hours", "86400000 1 0\n", Pose({{1, 1}}), "a key 10 ms after the last would be past 24 hours"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        TMotionDocument document = TMotionDocument::Read(f.text);
        try {
            document.AppendPose(f.pose, 10);
            ADD_FAILURE() << "no error";
        } catch (const EMotionEdit& e) {
            EXPECT_EQ(e.Message(), f.message);
        }
        EXPECT_EQ(document.Text(), f.text);
    }
}

TEST(MotionDocument, NamedPosesAreWrittenWhereTheyHold) {
    const std::string text =
        "0 3 127\n"
        "pose up 1 200 9 200\n"
        "100 @up 0 10\n";
    TMotionDocument document = TMotionDocument::Read(text);
    // Read as @up plus "0 10", this key holds 1 200, 9 200 and 0 10.
    TMotionKey key = document.Motion().Keys[1];
    key.Settings.push_back({12, 60});
    document.ChangeKey(1, key);
    EXPECT_EQ(document.Text(), "0 3 127\npose up 1 200 9 200\n100     @up 0 10 12 60\n");
    // Moved above the pose's line, the key says its settings instead.
    key.TimeMs = 0;
    // Moving key 0 to 50 ms first frees time 0 for the pose key.
    document.ChangeKey(0, Key(50, {{3, 127}}));
    document.ChangeKey(1, key);
    // At 0 ms the pose key sits above the pose line, where @up is not yet defined.
    EXPECT_EQ(document.Text(), "0       1 200 9 200 0 10 12 60\n50      3 127\npose up 1 200 9 200\n");
    ExpectReadsBack(document);
    // A key that drops a motor of its pose says its settings too.
    document = TMotionDocument::Read(text);
    key = document.Motion().Keys[1];
    // Without motor 9 the key no longer holds all of the pose's settings.
    key.Settings = {{1, 200}, {0, 10}};
    document.ChangeKey(1, key);
    EXPECT_EQ(document.Text(), "0 3 127\npose up 1 200 9 200\n100     1 200 0 10\n");
}

TEST(MotionDocument, MirroringSwapsTheSidesAndReversesWhatRunsTheOtherWay) {
    // The right forearm up is 0 255 with the arm twisted 2 191; on the left, 8 0 and 10 63.
    EXPECT_EQ(MirroredSettings({{0, 255}, {2, 191}, {1, 0}, {3, 200}, {11, 40}, {16, 130}, {24, 60}}),
              (std::vector<TMotorSetting>{{8, 0}, {10, 63}, {9, 0}, {3, 200}, {11, 214}, {16, 124}, {24, 60}}));
    // Motors 0, 1 and 2 trade places with 8, 9 and 10, while 3 and 24 stay. Settings of motors 0,
    // 2, 11 and 16 become 254 minus the setting, with 255 going to 0: 191 gives 63, 40 gives 214
    // and 130 gives 124. Motor 1's 0 stays 0, and the order of the settings is kept.
    EXPECT_EQ(MirroredSettings({{8, 0}, {10, 63}}), (std::vector<TMotorSetting>{{0, 254}, {2, 191}}))
        << "0 reflects to 254: 255, a step further out than 0, has no reflection";

    TMotionDocument document = TMotionDocument::Read(
        "pose both-up 1 200 9 200\n"
        "pose right-up 0 255 2 191\n"
        "0 @both-up 0 127 8 127   # arms up\n"
        "100 @right-up\n");
    // Swapping 1 with 9 and 0 with 8 gives the same settings back, since 254 minus 127 is 127.
    document.MirrorKey(0);
    document.MirrorKey(1);
    // The first key is its own mirror image: its line stays as written.
    EXPECT_EQ(document.Text(),
              "pose both-up 1 200 9 200\n"
              "pose right-up 0 255 2 191\n"
              "0 @both-up 0 127 8 127   # arms up\n"
              "100     8 0 10 63\n");
    // The right-up key becomes "8 0 10 63", which no pose holds, so its line spells out the
    // settings.
    ExpectReadsBack(document);
}

TEST(MotionDocument, RandomEditsAlwaysReadBackAsTheMotionEdited) {
    // A fixed seed gives every run the same edits.
    std::mt19937 random(2026);
    // pick draws uniformly from low to high, both included.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const std::string start =
        "# start\nrate 30\npose p 1 10 2 20\n0 @p # a\nease out\n100 3 3\n# between\n200 @p 4 4\nease in\n";
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        TMotionDocument document = TMotionDocument::Read(start);
        for (int edit = 0; edit < 12; ++edit) {
            const int keys = int(document.Motion().Keys.size());
            // Times drawn from 0 to 400 often meet a time already taken, so refused edits are part
            // of the mix. Eases come from the first four entries of Eases.
            TMotionKey key = Key(pick(0, 400), {}, Eases[std::size_t(pick(0, 3))]);
            for (int motor = 0; motor < 4; ++motor)
                if (pick(0, 1) == 0) key.Settings.push_back({motor, pick(0, 255)});
            // Half the keys name pose p whatever their settings are.
            if (pick(0, 1) == 0) key.PoseName = "p";
            try {
                // An empty motion can only take an insert, because the other edits need an
                // existing index.
                switch (keys == 0 ? 0 : pick(0, 3)) {
                    case 0: document.InsertKey(key); break;
                    case 1: document.ChangeKey(pick(0, keys - 1), key); break;
                    case 2: document.DeleteKey(pick(0, keys - 1)); break;
                    case 3: document.MirrorKey(pick(0, keys - 1)); break;
                }
            } catch (const EMotionEdit&) {
                // a time taken: nothing changed
            }
            // Every edit, refused or not, must leave text that reads back as the motion held.
            ASSERT_NO_FATAL_FAILURE(ExpectReadsBack(document));
        }
        const auto& keys = document.Motion().Keys;
        // After all twelve edits, key times must still rise strictly.
        for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1].TimeMs, keys[i].TimeMs);
    }
}

}  // namespace
}  // namespace kzmv
