// kzmv507-render as a user runs it on a machine without a display: the pictures it writes, their
// reproducibility, its sequences, and its answers to bad options and commands.
//
//   +--------------------------------+ 0
//   | banner (x 1..379, y 2..130)    |
//   |            figure              |
//   |        (centre column)         |
//   |             blue               |
//   +--------------------------------+ 377
//   0                               408
#include <cstdlib>

#include "tests/tools/kzmv507-render/render_test_support.h"

namespace kzmv::render_test {
namespace {

// The size of every picture written without --size, as the first test checks; the full-picture
// loops below run over these, 408 × 377 = 153816 pixels.
constexpr int ViewWidth = 408, ViewHeight = 377;

// The banner's rectangle in the view: x 1..379, y 2..130.
bool InBanner(int x, int y) { return x >= 1 && x < 379 && y >= 2 && y < 130; }

// Run.Errors must be empty, not merely free of faults, so any warning for these two commands fails
// the test.
TEST_F(RenderToolTest, DrawsThePosedFigureWithNoDisplay) {
    const auto run = Render({"2", "230", "1", "127", "--out", "pose.png"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors, "");
    const QImage shot = Picture("pose.png");
    ASSERT_EQ(shot.width(), ViewWidth);
    ASSERT_EQ(shot.height(), ViewHeight);

    // Only three corners are checked: (3, 3) lies inside the banner's x 1..379, y 2..130, so the
    // top-left corner is not background.
    for (const auto& [x, y] : {std::pair{ViewWidth - 3, 3}, {3, ViewHeight - 3}, {ViewWidth - 3, ViewHeight - 3}})
        EXPECT_TRUE(IsBackgroundBlue(shot.pixel(x, y))) << x << ", " << y;
    // The body covers the centre column between the neck and the hips; nothing below the feet.
    int body = 0;
    // The centre column is x 204; of the 80 rows 137..216, at least 72 must be covered, so gaps of
    // up to 8 rows are allowed.
    for (int y = 137; y < 217; ++y) body += IsBackgroundBlue(shot.pixel(ViewWidth / 2, y)) ? 0 : 1;
    EXPECT_GE(body, 72);
    // Rows 307..376 must stay blue; ASSERT ends the test at the first covered row instead of
    // reporting every one.
    for (int y = 307; y < ViewHeight; ++y) ASSERT_TRUE(IsBackgroundBlue(shot.pixel(ViewWidth / 2, y))) << "y " << y;
    // The banner's yellow name, and yellow nowhere else.
    int nameYellow = 0, otherYellow = 0;
    // The name's box is x 140..371, y 35..91, 232 × 57 = 13224 pixels; IsBannerYellow's bool adds
    // 1 or 0 to whichever counter the position picks.
    for (int y = 0; y < ViewHeight; ++y)
        for (int x = 0; x < ViewWidth; ++x)
            (x >= 140 && x < 372 && y >= 35 && y < 92 ? nameYellow : otherYellow) += IsBannerYellow(shot.pixel(x, y));
    EXPECT_GT(nameYellow, 1500);
    EXPECT_LT(otherYellow, 20);
}

// Two runs of the same commands must match byte for byte; start.png, drawn without commands, must
// differ, so the tool cannot pass by ignoring its commands.
TEST_F(RenderToolTest, TheSameCommandsGiveTheSameBytes) {
    ASSERT_EQ(Render({"2", "230", "1", "127", "--out", "first.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"2", "230", "1", "127", "--out", "second.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--out", "start.png"}).ExitCode, 0);
    // Two missing or empty files would also compare equal, so the first must hold bytes.
    EXPECT_FALSE(Bytes("first.png").empty());
    EXPECT_EQ(Bytes("first.png"), Bytes("second.png"));
    EXPECT_NE(Bytes("first.png"), Bytes("start.png"));
}

// Only motor 2 is set; row 237 divides what it may move from what it must leave exactly as it was.
TEST_F(RenderToolTest, AShoulderCommandMovesTheArmAndLeavesTheLegs) {
    ASSERT_EQ(Render({"--out", "start.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"2", "230", "--out", "arm.png"}).ExitCode, 0);
    const QImage start = Picture("start.png"), arm = Picture("arm.png");
    // The depth test's rounding may turn a pixel a level lighter or darker, which moves nothing.
    const auto moved = [](QRgb p, QRgb q) {
        // Any channel off by more than 2 counts as moved: 100 against 102 is not moved, 100
        // against 103 is.
        return std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
               std::abs(qBlue(p) - qBlue(q)) > 2;
    };
    int upper = 0, lower = 0;
    for (int y = 0; y < ViewHeight; ++y)
        for (int x = 0; x < ViewWidth; ++x) (y < 237 ? upper : lower) += moved(start.pixel(x, y), arm.pixel(x, y));
    EXPECT_GT(upper, 200);
    EXPECT_EQ(lower, 0) << "the legs and feet stay where they were";
}

// Pixels are compared exactly here, with no tolerance as in the shoulder test, so outside the
// banner the two pictures must match to the bit.
TEST_F(RenderToolTest, WithoutTheBannerOnlyTheBannerAreaChanges) {
    ASSERT_EQ(Render({"--out", "with.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--no-banner", "--out", "without.png"}).ExitCode, 0);
    const QImage with = Picture("with.png"), without = Picture("without.png");
    int inside = 0, outside = 0, yellow = 0;
    for (int y = 0; y < ViewHeight; ++y)
        for (int x = 0; x < ViewWidth; ++x) {
            (InBanner(x, y) ? inside : outside) += with.pixel(x, y) != without.pixel(x, y);
            yellow += IsBannerYellow(without.pixel(x, y));
        }
    EXPECT_GT(inside, 3000);
    EXPECT_EQ(outside, 0);
    // Fewer than 20 yellow pixels anywhere once the banner is gone.
    EXPECT_LT(yellow, 20);
}

// The name's box uses the same pixel coordinates as in the 408 × 377 view, so the banner stays put
// from the top-left corner while the figure follows the centre, (320, 150).
TEST_F(RenderToolTest, ASizeOfItsOwnKeepsTheFigureCentredAndTheBannerInItsCorner) {
    ASSERT_EQ(Render({"--size", "640x300", "--out", "wide.png"}).ExitCode, 0);
    const QImage wide = Picture("wide.png");
    ASSERT_EQ(wide.width(), 640);
    ASSERT_EQ(wide.height(), 300);
    EXPECT_FALSE(IsBackgroundBlue(wide.pixel(320, 150))) << "the figure stands in the middle";
    // (636, 296) is 4 pixels in from the bottom-right corner of the 640 × 300 picture.
    EXPECT_TRUE(IsBackgroundBlue(wide.pixel(636, 296)));
    int nameYellow = 0;
    for (int y = 35; y < 92; ++y)
        for (int x = 140; x < 372; ++x) nameYellow += IsBannerYellow(wide.pixel(x, y));
    EXPECT_GT(nameYellow, 1500) << "the banner keeps its pixel size and place";
}

TEST_F(RenderToolTest, CommandsFromAFileOrStandardInputAreThoseOfTheCommandLine) {
    // A blank line and spaces around a pair are in the text, so reading must skip the one and trim
    // the other to match the command line.
    const std::string lines = "2 230\n\n  1 127  \n11 160\n";
    {
        // The stream closes at the end of its block, so the file is complete on disk before the
        // tool reads it.
        std::ofstream file(File("wave.txt"));
        file << lines;
    }
    ASSERT_EQ(Render({"2", "230", "1", "127", "11", "160", "--out", "arguments.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--commands", "wave.txt", "--out", "file.png"}).ExitCode, 0);
    // "-" alone as an argument reads commands from standard input.
    ASSERT_EQ(Render({"-", "--out", "input.png"}, lines).ExitCode, 0);
    // File commands run first, command-line ones after them.
    ASSERT_EQ(Render({"-c", "-", "11", "160", "--out", "both.png"}, "2 230\n1 127\n").ExitCode, 0);
    EXPECT_EQ(Bytes("file.png"), Bytes("arguments.png"));
    EXPECT_EQ(Bytes("input.png"), Bytes("arguments.png"));
    EXPECT_EQ(Bytes("both.png"), Bytes("arguments.png"));
}

// Two commands give three pictures: 00 before any command, 01 after the first, 02 after both, and
// no 03.
TEST_F(RenderToolTest, EachCommandGivesTheStartAndEveryPoseInTurn) {
    ASSERT_EQ(Render({"2", "230", "0", "60", "--each-command", "--out", "step_%02d.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--out", "start.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"2", "230", "--out", "one.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"2", "230", "0", "60", "--out", "two.png"}).ExitCode, 0);
    EXPECT_EQ(Bytes("step_00.png"), Bytes("start.png"));
    EXPECT_EQ(Bytes("step_01.png"), Bytes("one.png"));
    EXPECT_EQ(Bytes("step_02.png"), Bytes("two.png"));
    EXPECT_FALSE(fs::exists(File("step_03.png")));
}

// With 4 pictures a turn, picture 1 is a quarter of 360°, so it must match azimuth 90 byte for
// byte, while picture 2 looks from the back.
TEST_F(RenderToolTest, TheTurntableGoesAroundTheFigure) {
    ASSERT_EQ(Render({"--turntable", "4", "--no-banner", "--out", "turn_%d.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--azimuth", "90", "--no-banner", "--out", "side.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--no-banner", "--out", "front.png"}).ExitCode, 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(fs::exists(File("turn_" + std::to_string(i) + ".png"))) << i;
    EXPECT_FALSE(fs::exists(File("turn_4.png")));
    // A quarter turn is the camera at azimuth 90; the first picture is the window's own view,
    // with the camera placed from its angles rather than stored, so at most a few pixels apart.
    EXPECT_EQ(Bytes("turn_1.png"), Bytes("side.png"));
    // 153816 / 200 allows up to 769 differing pixels.
    EXPECT_LT(CountDifferences(Picture("turn_0.png"), Picture("front.png")), ViewWidth * ViewHeight / 200);
    EXPECT_GT(CountDifferences(Picture("turn_0.png"), Picture("turn_2.png")), 2000) << "the back is not the front";
}

// Motor 24 at 255 must change more than 50 pixels of the start picture.
TEST_F(RenderToolTest, AFaceCommandChangesTheFace) {
    ASSERT_EQ(Render({"--out", "start.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"24", "255", "--out", "face.png"}).ExitCode, 0);
    EXPECT_GT(CountDifferences(Picture("start.png"), Picture("face.png")), 50);
}

// Each case must exit with 2, name its cause, print no usage text and leave the fresh folder
// empty; m.motion is never written, so its cases pass only if the option fault is reported rather
// than a missing file.
TEST_F(RenderToolTest, BadOptionsAndCommandsExitWithTwoAndWriteNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"unknown option", {"--colour", "red", "--out", "x.png"}, "", "unknown option '--colour'"},
        {"option without its value", {"--out"}, "", "--out wants a value"},
        {"nothing to write", {"2", "230"}, "", "nothing to write"},
        {"odd number of values", {"2", "230", "1", "--out", "x.png"}, "", "pairs of MOTOR SETTING"},
        {"not a number", {"2", "up", "--out", "x.png"}, "", "not a pair of whole numbers: '2 up'"},
        {"a picture format without an encoder",
         {"--out", "x.tif"},
         "",
         "--out wants a .png, .jpg or (with --motion) .gif file, not 'x.tif'"},
        {"a moving picture without a motion", {"--out", "x.gif"}, "", "a .gif picture moves: it needs --motion"},
        {"a motion into one picture",
         {"--motion", "m.motion", "--out", "x.png"},
         "",
         "--out wants a .gif file or one number field"},
        {"a motion and a turntable",
         {"--motion", "m.motion", "--turntable", "3", "--out", "t_%d.png"},
         "",
         "--motion cannot be combined"},
        {"frames a second without a motion", {"--fps", "10", "--out", "x.png"}, "", "--fps needs --motion"},
        {"no frames a second",
         {"--motion", "m.motion", "--fps", "0", "--out", "x.gif"},
         "",
         "--fps wants a whole number"},
        {"a GIF faster than its delays",
         {"--motion", "m.motion", "--fps", "60", "--out", "x.gif"},
         "",
         "a GIF shows at most 50 pictures a second, not 60"},
        {"a missing motion", {"--motion", "none.motion", "--out", "x.gif"}, "", "none.motion: Cannot open file"},
        {"a fit without pictures", {"--fit", "--export", "x.obj"}, "", "--fit is about pictures: it needs --out"},
        {"a fit at a distance",
         {"--fit", "--distance", "80", "--out", "x.png"},
         "",
         "--fit chooses the distance itself"},
        {"an unknown colour", {"--background", "teal", "--out", "x.png"}, "", "--background wants a colour"},
        {"a transparent JPEG",
         {"--background", "transparent", "--out", "x.jpg"},
         "",
         "a transparent background needs a .png picture"},
        {"a scale without an export",
         {"--scale", "1.8", "--out", "x.png"},
         "",
         "--scale sizes exports: it needs --export"},
        {"a scale of nothing",
         {"--scale", "0", "--export", "x.obj"},
         "",
         "--scale wants the figure's height in metres"},
        {"bad size", {"--size", "416", "--out", "x.png"}, "", "--size wants WIDTHxHEIGHT"},
        {"size too large", {"--size", "5000x10", "--out", "x.png"}, "", "--size wants WIDTHxHEIGHT"},
        {"elevation at the pole", {"--elevation", "89", "--out", "x.png"}, "", "--elevation wants degrees"},
        {"distance zero", {"--distance", "0", "--out", "x.png"}, "", "--distance wants a number above 0"},
        {"azimuth not a number", {"--azimuth", "east", "--out", "x.png"}, "", "--azimuth wants a number"},
        {"turntable of none", {"--turntable", "0", "--out", "t_%d.png"}, "", "--turntable wants a number"},
        {"sequence without a number field", {"--turntable", "3", "--out", "t.png"}, "", "one number field"},
        {"two number fields", {"--turntable", "3", "--out", "t_%d_%d.png"}, "", "one number field"},
        {"two sequences", {"--turntable", "3", "--each-command", "--out", "t_%d.png"}, "", "cannot be combined"},
        {"bad input line",
         {"-", "--out", "x.png"},
         "2 230\n1 up\n",
         "standard input, line 2, column 3: expected a setting, got 'up'"},
        {"missing commands file", {"--commands", "none.txt", "--out", "x.png"}, "", "cannot read the commands file"},
        {"a folder for commands",
         {"--commands", ".", "--out", "x.png"},
         "",
         "'.', line 1: the input could not be read (Is a directory)"},
        // Endless input grew without bound; now the first line longer than a line may be ends it.
        {"no line end",
         {"--commands", "/dev/zero", "--out", "x.png"},
         "",
         "'/dev/zero', line 1: longer than 4096 bytes"},
        {"unknown export format",
         {"--export", "figure.stl"},
         "",
         "--export wants a .gltf, .glb or .obj file, not 'figure.stl'"},
        {"picture written twice", {"--out", "m_obj_1.png", "--export", "m.obj"}, "", "both write 'm_obj_1.png'"},
    };
    // c.input is empty for most cases, so standard input gives nothing unless the case sets it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = Render(c.arguments, c.input);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Errors.find(c.message), std::string::npos) << run.Errors;
        // The cause in a line, and where to read more; not the whole help.
        EXPECT_EQ(run.Errors.find("Usage"), std::string::npos) << run.Errors;
        // Checked after every case, so no case may leave a file behind, even a part-written one.
        EXPECT_TRUE(fs::is_empty(folder_)) << "nothing is written";
    }
    // Here the whole text is pinned: the cause on one line and a pointer to --help on the next.
    const auto unknown = Render({"--colour", "red"});
    EXPECT_EQ(unknown.Errors,
              "kzmv507-render: unknown option '--colour'\nTry 'kzmv507-render --help' for more information.\n");
    // A long faulty line is quoted, not echoed whole (with its escape bytes) to the terminal.
    const auto junk = Render({"-", "--out", "x.png"}, "1 " + std::string(4000, '\x1b') + "\n");
    // 4000 escape bytes on one line must give an error under 300 bytes that holds none of them.
    EXPECT_EQ(junk.ExitCode, 2);
    EXPECT_LT(junk.Errors.size(), 300u) << junk.Errors;
    EXPECT_EQ(junk.Errors.find('\x1b'), std::string::npos);
}

// The tools read one language: what kzmv507-motor takes, the renderer takes, the files of
// --get and of the panel's "Save pose" included, and commands the window ignores or takes
// beyond its range run as the window runs them, with a warning.
TEST_F(RenderToolTest, ReadsCommandsAsEveryToolDoes) {
    // The reference picture, from plain decimal pairs; every case below must give the same bytes.
    ASSERT_EQ(Render({"2", "200", "11", "0", "16", "127", "--out", "plain.png"}).ExitCode, 0);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
    };
    // 0xc8 is 200, 0x10 is 16 and 0x7f is 127, the same pairs as plain.png; in the last case
    // motors 26 and -1 and motor 4 are added, and the picture is unchanged only if all three do
    // nothing.
    const Case cases[] = {
        {"a comment after a pair", {"-"}, "2 200 # note\n11 0\n0x10 127\n"},
        {"several pairs a line", {"-"}, "2 200 11 0 16 127\n"},
        {"hexadecimal on the command line", {"2", "0xc8", "11", "0", "0x10", "0x7f"}, ""},
        {"the file kzmv507-motor --get writes",
         {"-"},
         "# window 0x200001: 3 motor messages handled\n2 200         # right arm: twist\n# 3 not set\n11 0"
         "          # head: turn\n16 127        # figure: move\n"},
        {"a pose the panel saves",
         {"-"},
         "# kzmv507 pose: MOTOR SETTING per line (kzmv507-motor - sends it)\n2 200   # right arm\n11 0    # head\n"
         "16 127  # figure\n"},
        {"commands the window ignores", {"-c", "-", "26", "5", "-1", "5", "4", "1"}, "2 200 11 0 16 127\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own copy of the arguments before --out is added.
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--out", "read.png"});
        const auto run = Render(arguments, c.input);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_EQ(Bytes("read.png"), Bytes("plain.png"));
    }
    // The warnings are compared whole, so their order and wording are fixed; only the pair read
    // from standard input is given its source and line.
    const auto warned = Render({"-c", "-", "26", "5", "-1", "5", "--out", "x.png"}, "4 1\n");
    EXPECT_EQ(warned.Errors,
              "kzmv507-render: motor 26 is outside 0..25: the window ignores it\n"
              "kzmv507-render: motor -1 is outside 0..25: the window ignores it\n"
              "kzmv507-render: standard input, line 1: motor 4 has no channel: it does nothing\n");
    // A setting beyond 0..255 turns the joint beyond its range, as in the window.
    ASSERT_EQ(Render({"3", "300", "--out", "beyond.png"}).ExitCode, 0);
    // 300 must draw differently from 255, so settings above 255 are not clamped to it.
    ASSERT_EQ(Render({"3", "255", "--out", "full.png"}).ExitCode, 0);
    EXPECT_NE(Bytes("beyond.png"), Bytes("full.png"));
}

TEST_F(RenderToolTest, WritesThePictureFormatItsNameSays) {
    ASSERT_EQ(Render({"--out", "pose.jpg"}).ExitCode, 0);
    ASSERT_EQ(Render({"--out", "pose.png"}).ExitCode, 0);
    // The first bytes are the JPEG and PNG signatures, so the format follows the name's extension.
    EXPECT_EQ(Bytes("pose.jpg").substr(0, 3), "\xff\xd8\xff");
    EXPECT_EQ(Bytes("pose.png").substr(0, 4), "\x89PNG");
    // The same picture, within JPEG's losses: hardly a pixel off by more than a little.
    const QImage jpeg = Picture("pose.jpg"), png = Picture("pose.png");
    ASSERT_EQ(jpeg.size(), png.size());
    int far = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QRgb a = jpeg.pixel(x, y), b = png.pixel(x, y);
            // A pixel counts as far when its three channel differences add up to more than 96;
            // fewer than 153816 / 20 = 7690 such pixels are allowed.
            far += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 96;
        }
    EXPECT_LT(far, ViewWidth * ViewHeight / 20);  // the edges of colours, which JPEG softens
}

// The help goes to standard output with exit 0, and must name every option listed here and the
// exit codes.
TEST_F(RenderToolTest, HelpDocumentsEveryOption) {
    const auto run = Render({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    for (const char* option : {"--out", "--size", "--no-banner", "--fit", "--background", "--commands", "--azimuth",
                               "--elevation", "--distance", "--turntable", "--each-command", "--motion", "--fps",
                               "--export", "--scale", "--data", "--help", "Exit codes"})
        EXPECT_NE(run.Output.find(option), std::string::npos) << option;
}

// Files that cannot be read or written exit with 1, unlike the usage faults above, which exit with
// 2.
TEST_F(RenderToolTest, WhatCannotBeReadOrWrittenExitsWithOne) {
    fs::create_directory(File("empty"));
    const auto noBitmaps = Render({"--data", "empty", "--out", "x.png"});
    EXPECT_EQ(noBitmaps.ExitCode, 1);
    // The message must name the missing bitmap and the folder it was looked for in.
    EXPECT_NE(noBitmaps.Errors.find("Could not open file: bami10"), std::string::npos) << noBitmaps.Errors;
    EXPECT_NE(noBitmaps.Errors.find("(the figure's bitmaps are read from 'empty/')"), std::string::npos)
        << noBitmaps.Errors;
    // The folder "missing" does not exist in the fresh folder, and the tool must fail rather than
    // create it.
    const auto noFolder = Render({"--out", "missing/x.png"});
    EXPECT_EQ(noFolder.ExitCode, 1);
    EXPECT_NE(noFolder.Errors.find("Cannot create file \"missing/x.png\""), std::string::npos) << noFolder.Errors;
}

}  // namespace
}  // namespace kzmv::render_test
