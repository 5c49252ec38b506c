// kzmv507-render as a user runs it on a machine without a display: the pictures it writes, their
// reproducibility, its sequences, and its answers to bad options and commands.
//
//   +--------------------------------+ 0
//   | banner (x 1..379, y 2..130)    |
//   |            figure              |
//   |        (centre column)         |
//   |             blue               |
//   +--------------------------------+ 404
//   0                               416
#include "tests/render/render_test_support.h"

namespace kzmv::render_test {
namespace {

// The default picture size, used whenever no --size is given; every fixed pixel position checked
// below is inside this 416 x 404 view.
constexpr int ViewWidth = 416, ViewHeight = 404;

// The banner's rectangle in the view: x 1..379, y 2..130.
bool InBanner(int x, int y) { return x >= 1 && x < 379 && y >= 2 && y < 130; }

// Two motor commands (motor 2 set to 230, motor 1 set to 127) must give a 416 x 404 picture with a
// blue background, a body in the middle and yellow only in the banner's name.
TEST_F(RenderToolTest, DrawsThePosedFigureWithNoDisplay) {
    const auto run = Render({"2", "230", "1", "127", "--out", "pose.png"});
    // ASSERT rather than EXPECT, so a failed run stops here instead of reading a picture that may
    // not exist; the tool's error text is printed with the failure.
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors, "");
    const QImage shot = Picture("pose.png");
    ASSERT_EQ(shot.width(), ViewWidth);
    ASSERT_EQ(shot.height(), ViewHeight);

    // Three corners, each 3 pixels in from the edges, must be background; the top-left corner is
    // left out because it lies inside the banner's rectangle.
    for (const auto& [x, y] : {std::pair{ViewWidth - 3, 3}, {3, ViewHeight - 3}, {ViewWidth - 3, ViewHeight - 3}})
        EXPECT_TRUE(IsBackgroundBlue(shot.pixel(x, y))) << x << ", " << y;
    // The body covers the centre column between the neck and the hips; nothing below the feet.
    int body = 0;
    // Counts the pixels in column 208 that are not background over the 80 rows from 150 to 229.
    for (int y = 150; y < 230; ++y) body += IsBackgroundBlue(shot.pixel(ViewWidth / 2, y)) ? 0 : 1;
    // At least 72 of those 80 rows must be covered, so a few uncovered rows are tolerated.
    EXPECT_GE(body, 72);
    // Every row from 320 down to the bottom edge of the centre column must be background.
    for (int y = 320; y < ViewHeight; ++y) ASSERT_TRUE(IsBackgroundBlue(shot.pixel(ViewWidth / 2, y))) << "y " << y;
    // The banner's yellow name, and yellow nowhere else.
    int nameYellow = 0, otherYellow = 0;
    // Sorts every pixel into the name's box (x 140..371, y 35..91, 232 x 57 = 13224 pixels) or the
    // rest of the picture, and counts the yellow ones on each side.
    for (int y = 0; y < ViewHeight; ++y)
        for (int x = 0; x < ViewWidth; ++x)
            (x >= 140 && x < 372 && y >= 35 && y < 92 ? nameYellow : otherYellow) += IsBannerYellow(shot.pixel(x, y));
    EXPECT_GT(nameYellow, 1500);
    // Fewer than 20 stray yellow pixels are allowed outside the name's box.
    EXPECT_LT(otherYellow, 20);
}

// The same commands must write byte-identical files, and the start pose must not match the posed
// picture.
TEST_F(RenderToolTest, TheSameCommandsGiveTheSameBytes) {
    ASSERT_EQ(Render({"2", "230", "1", "127", "--out", "first.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"2", "230", "1", "127", "--out", "second.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--out", "start.png"}).ExitCode, 0);
    // Without this check, two empty files would also compare equal.
    EXPECT_FALSE(Bytes("first.png").empty());
    EXPECT_EQ(Bytes("first.png"), Bytes("second.png"));
    EXPECT_NE(Bytes("first.png"), Bytes("start.png"));
}

// Only motor 2 differs between the two runs, so every changed pixel must lie above row 250.
TEST_F(RenderToolTest, AShoulderCommandMovesTheArmAndLeavesTheLegs) {
    ASSERT_EQ(Render({"--out", "start.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"2", "230", "--out", "arm.png"}).ExitCode, 0);
    const QImage start = Picture("start.png"), arm = Picture("arm.png");
    int upper = 0, lower = 0;
    for (int y = 0; y < ViewHeight; ++y)
        for (int x = 0; x < ViewWidth; ++x) (y < 250 ? upper : lower) += start.pixel(x, y) != arm.pixel(x, y);
    EXPECT_GT(upper, 200);
    EXPECT_EQ(lower, 0) << "the legs and feet stay where they were";
}

// --no-banner may change pixels only inside InBanner's rectangle, and it must leave almost no
// yellow anywhere.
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
    // Of the 378 x 128 = 48384 pixels in the banner's rectangle, more than 3000 must change.
    EXPECT_GT(inside, 3000);
    EXPECT_EQ(outside, 0);
    EXPECT_LT(yellow, 20);
}

// In a 640 x 300 view the figure is drawn at the new centre, while the banner keeps its pixel
// position from the top-left corner and its pixel size.
TEST_F(RenderToolTest, ASizeOfItsOwnKeepsTheFigureCentredAndTheBannerInItsCorner) {
    ASSERT_EQ(Render({"--size", "640x300", "--out", "wide.png"}).ExitCode, 0);
    const QImage wide = Picture("wide.png");
    ASSERT_EQ(wide.width(), 640);
    ASSERT_EQ(wide.height(), 300);
    EXPECT_FALSE(IsBackgroundBlue(wide.pixel(320, 150))) << "the figure stands in the middle";
    // The bottom-right corner, 4 pixels in from both edges, must still be background.
    EXPECT_TRUE(IsBackgroundBlue(wide.pixel(636, 296)));
    int nameYellow = 0;
    // The name's box is scanned at the same pixel coordinates as in the default view.
    for (int y = 35; y < 92; ++y)
        for (int x = 140; x < 372; ++x) nameYellow += IsBannerYellow(wide.pixel(x, y));
    EXPECT_GT(nameYellow, 1500) << "the banner keeps its pixel size and place";
}

TEST_F(RenderToolTest, CommandsFromAFileOrStandardInputAreThoseOfTheCommandLine) {
    // The same three commands as on the command line, with an empty line and extra spaces that the
    // reader has to skip.
    const std::string lines = "2 230\n\n  1 127  \n11 160\n";
    {
        // The stream is scoped, so the file is closed and flushed before the tool reads it.
        std::ofstream file(File("wave.txt"));
        file << lines;
    }
    // The reference picture, built from the commands given as arguments.
    ASSERT_EQ(Render({"2", "230", "1", "127", "11", "160", "--out", "arguments.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--commands", "wave.txt", "--out", "file.png"}).ExitCode, 0);
    // "-" reads commands from standard input; Render's second argument is the text fed to it.
    ASSERT_EQ(Render({"-", "--out", "input.png"}, lines).ExitCode, 0);
    // File commands run first, command-line ones after them.
    ASSERT_EQ(Render({"-c", "-", "11", "160", "--out", "both.png"}, "2 230\n1 127\n").ExitCode, 0);
    // Byte equality shows that every way of passing the commands ends in the same pose.
    EXPECT_EQ(Bytes("file.png"), Bytes("arguments.png"));
    EXPECT_EQ(Bytes("input.png"), Bytes("arguments.png"));
    EXPECT_EQ(Bytes("both.png"), Bytes("arguments.png"));
}

// With --each-command there is one picture per state: the start and then the state after each
// command, numbered through %02d. Two commands therefore give three files.
TEST_F(RenderToolTest, EachCommandGivesTheStartAndEveryPoseInTurn) {
    ASSERT_EQ(Render({"2", "230", "0", "60", "--each-command", "--out", "step_%02d.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--out", "start.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"2", "230", "--out", "one.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"2", "230", "0", "60", "--out", "two.png"}).ExitCode, 0);
    EXPECT_EQ(Bytes("step_00.png"), Bytes("start.png"));
    EXPECT_EQ(Bytes("step_01.png"), Bytes("one.png"));
    EXPECT_EQ(Bytes("step_02.png"), Bytes("two.png"));
    // No file is written past the last command.
    EXPECT_FALSE(fs::exists(File("step_03.png")));
}

TEST_F(RenderToolTest, TheTurntableGoesAroundTheFigure) {
    // --turntable 4 writes four pictures, turn_0 to turn_3.
    ASSERT_EQ(Render({"--turntable", "4", "--no-banner", "--out", "turn_%d.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--azimuth", "90", "--no-banner", "--out", "side.png"}).ExitCode, 0);
    ASSERT_EQ(Render({"--no-banner", "--out", "front.png"}).ExitCode, 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(fs::exists(File("turn_" + std::to_string(i) + ".png"))) << i;
    EXPECT_FALSE(fs::exists(File("turn_4.png")));
    // A quarter turn is the camera at azimuth 90; the first picture is the window's own view,
    // with the camera placed from its angles rather than stored, so at most a few pixels apart.
    EXPECT_EQ(Bytes("turn_1.png"), Bytes("side.png"));
    // Fewer than 416 * 404 / 200 = 840 pixels may differ.
    EXPECT_LT(CountDifferences(Picture("turn_0.png"), Picture("front.png")), ViewWidth * ViewHeight / 200);
    // A half turn shows the back, so it must differ from the first view by more than 2000 pixels.
    EXPECT_GT(CountDifferences(Picture("turn_0.png"), Picture("turn_2.png")), 2000) << "the back is not the front";
}

TEST_F(RenderToolTest, AFaceCommandChangesTheFace) {
    ASSERT_EQ(Render({"--out", "start.png"}).ExitCode, 0);
    // Motor 24 set to 255 must change more than 50 pixels compared with the start.
    ASSERT_EQ(Render({"24", "255", "--out", "face.png"}).ExitCode, 0);
    EXPECT_GT(CountDifferences(Picture("start.png"), Picture("face.png")), 50);
}

// Each bad input must exit with 2, print an error containing the expected text and leave the
// working folder empty.
TEST_F(RenderToolTest, BadOptionsAndCommandsExitWithTwoAndWriteNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* input;
        const char* message;
    };
    // Each message is matched as a substring of the error output, so only the quoted part has to
    // appear.
    const Case cases[] = {
        {"unknown option", {"--colour", "red", "--out", "x.png"}, "", "unknown option '--colour'"},
        {"option without its value", {"--out"}, "", "--out wants a value"},
        {"nothing to write", {"2", "230"}, "", "nothing to write"},
        {"odd number of values", {"2", "230", "1", "--out", "x.png"}, "", "pairs of MOTOR SETTING"},
        {"not a number", {"2", "up", "--out", "x.png"}, "", "not a pair of whole numbers: '2 up'"},
        {"motor out of range", {"26", "100", "--out", "x.png"}, "", "motor 26 is not one of 0 to 25"},
        {"setting out of range", {"2", "256", "--out", "x.png"}, "", "setting 256 is not one of 0 to 255"},
        {"negative setting", {"2", "-5", "--out", "x.png"}, "", "'-5': motors and settings are not negative"},
        {"bad size", {"--size", "416", "--out", "x.png"}, "", "--size wants WIDTHxHEIGHT"},
        {"size too large", {"--size", "5000x10", "--out", "x.png"}, "", "--size wants WIDTHxHEIGHT"},
        {"elevation at the pole", {"--elevation", "89", "--out", "x.png"}, "", "--elevation wants degrees"},
        {"distance zero", {"--distance", "0", "--out", "x.png"}, "", "--distance wants a number above 0"},
        {"azimuth not a number", {"--azimuth", "east", "--out", "x.png"}, "", "--azimuth wants a number"},
        {"turntable of none", {"--turntable", "0", "--out", "t_%d.png"}, "", "--turntable wants a number"},
        {"sequence without a number field", {"--turntable", "3", "--out", "t.png"}, "", "one number field"},
        {"two number fields", {"--turntable", "3", "--out", "t_%d_%d.png"}, "", "one number field"},
        {"two sequences", {"--turntable", "3", "--each-command", "--out", "t_%d.png"}, "", "cannot be combined"},
        {"bad input line", {"-", "--out", "x.png"}, "2 230\n1 up\n", "line 2: expected MOTOR SETTING, got '1 up'"},
        {"input motor out of range", {"-", "--out", "x.png"}, "30 1\n", "line 1: motor 30 is not one of 0 to 25"},
        {"missing commands file", {"--commands", "none.txt", "--out", "x.png"}, "", "cannot read the commands file"},
        {"a folder for commands", {"--commands", ".", "--out", "x.png"}, "", "cannot read the commands file '.'"},
        {"unknown export format",
         {"--export", "figure.stl"},
         "",
         "--export wants a .gltf, .glb or .obj file, not 'figure.stl'"},
        {"picture written twice", {"--out", "m_1.png", "--export", "m.obj"}, "", "both write 'm_1.png'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Render's second argument is standard input; only the input-line cases use it.
        const auto run = Render(c.arguments, c.input);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Errors.find(c.message), std::string::npos) << run.Errors;
        // The folder is checked after every case, so a stray file written by one case also fails
        // every case after it.
        EXPECT_TRUE(fs::is_empty(folder_)) << "nothing is written";
    }
}

// The help text must name every option and have an exit-codes section, and help must exit with 0.
TEST_F(RenderToolTest, HelpDocumentsEveryOption) {
    const auto run = Render({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    for (const char* option : {"--out", "--size", "--no-banner", "--commands", "--azimuth", "--elevation", "--distance",
                               "--turntable", "--each-command", "--export", "--data", "--help", "Exit codes"})
        EXPECT_NE(run.Output.find(option), std::string::npos) << option;
}

// Exit code 1 is used for files that cannot be read or written: missing bitmaps in the data
// folder, and a picture whose folder does not exist.
TEST_F(RenderToolTest, WhatCannotBeReadOrWrittenExitsWithOne) {
    // An empty folder is given as --data, so the first bitmap cannot be opened; the error must
    // name it and the folder it was read from.
    fs::create_directory(File("empty"));
    const auto noBitmaps = Render({"--data", "empty", "--out", "x.png"});
    EXPECT_EQ(noBitmaps.ExitCode, 1);
    EXPECT_NE(noBitmaps.Errors.find("Could not open file: bami10"), std::string::npos) << noBitmaps.Errors;
    EXPECT_NE(noBitmaps.Errors.find("(the figure's bitmaps are read from 'empty/')"), std::string::npos)
        << noBitmaps.Errors;
    // The folder "missing" is never created, so writing the picture must fail.
    const auto noFolder = Render({"--out", "missing/x.png"});
    EXPECT_EQ(noFolder.ExitCode, 1);
    EXPECT_NE(noFolder.Errors.find("Cannot create file \"missing/x.png\""), std::string::npos) << noFolder.Errors;
}

}  // namespace
}  // namespace kzmv::render_test
