// kzmv507-render --motion drawing pictures: an animated GIF whose frames and delays follow the
// motion at the rate asked, read back with giflib's own decoder; numbered pictures that each
// show the pose the window shows at its time; the same input, the same bytes.
#include <gif_lib.h>

#include <fstream>
#include <numeric>
#include <set>

#include "motion_files/motion_schedule.h"
#include "tests/tools/kzmv507-render/render_test_support.h"

namespace kzmv::render_test {
namespace {

const std::string Wave = std::string(KZMV_SOURCE_DIR) + "/motions/wave.motion";

struct TReadGif {
    int Width = 0, Height = 0;
    std::vector<int> Delays;  // hundredths of a second
    bool LoopsForever = false;
    // Each frame's pixels as RGB, top row first.
    std::vector<std::vector<std::array<std::uint8_t, 3>>> Frames;
};

TReadGif ReadGif(const fs::path& file) {
    TReadGif read;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (gif == nullptr) {
        ADD_FAILURE() << GifErrorString(error);
        return read;
    }
    if (DGifSlurp(gif) != GIF_OK) ADD_FAILURE() << GifErrorString(gif->Error);
    read.Width = gif->SWidth;
    read.Height = gif->SHeight;
    // The loop's application block stands before the first frame, which giflib files it with.
    if (gif->ImageCount > 0) {
        const SavedImage& first = gif->SavedImages[0];
        for (int b = 0; b + 1 < first.ExtensionBlockCount; ++b) {
            const ExtensionBlock& block = first.ExtensionBlocks[b];
            const ExtensionBlock& loop = first.ExtensionBlocks[b + 1];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0")
                read.LoopsForever =
                    loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
        }
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK) << "frame " << i;
        read.Delays.push_back(control.DelayTime);
        const SavedImage& image = gif->SavedImages[i];
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        EXPECT_EQ(image.ImageDesc.Width, read.Width);
        EXPECT_EQ(image.ImageDesc.Height, read.Height);
        std::vector<std::array<std::uint8_t, 3>> pixels;
        for (int p = 0; p < image.ImageDesc.Width * image.ImageDesc.Height; ++p) {
            const GifColorType& c = map->Colors[image.RasterBits[p]];
            pixels.push_back({c.Red, c.Green, c.Blue});
        }
        read.Frames.push_back(std::move(pixels));
    }
    DGifCloseFile(gif, &error);
    return read;
}

class MotionPicturesTest : public RenderToolTest {
protected:
    void WriteMotion(const std::string& name, const std::string& text) { std::ofstream(File(name)) << text; }
    std::string WaveText() const {
        std::ifstream file(Wave);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
};

// The wave plays once in 3.2 s: a frame every 1/fps s before its end, and its end held for a
// frame's time; looping, its end is its start again and is left out. Delays are whole
// hundredths whose sum keeps to the pass, however the rate divides it.
TEST_F(MotionPicturesTest, AGifHasAFrameForEveryMomentOfTheMotionAtTheRateAsked) {
    WriteMotion("wave_loop.motion", "loop forever\n" + WaveText());
    struct Case {
        const char* name;
        std::string motion;
        std::vector<std::string> rate;
        std::size_t frames;
        int total;  // hundredths
        std::set<int> delays;
    };
    const Case cases[] = {
        {"25 a second, the default", Wave, {}, 81, 324, {4}},
        {"30 a second", Wave, {"--fps", "30"}, 97, 323, {3, 4}},
        {"looping", File("wave_loop.motion").string(), {"--fps", "30"}, 96, 320, {3, 4}},
        {"1 a second", Wave, {"--fps", "1"}, 5, 420, {100, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--motion", c.motion, "--size", "64x48", "--out", "wave.gif"};
        arguments.insert(arguments.end(), c.rate.begin(), c.rate.end());
        const auto run = Render(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const TReadGif gif = ReadGif(File("wave.gif"));
        EXPECT_EQ(gif.Width, 64);
        EXPECT_EQ(gif.Height, 48);
        EXPECT_TRUE(gif.LoopsForever);
        EXPECT_EQ(gif.Delays.size(), c.frames);
        EXPECT_EQ(std::accumulate(gif.Delays.begin(), gif.Delays.end(), 0), c.total);
        EXPECT_EQ(std::set<int>(gif.Delays.begin(), gif.Delays.end()), c.delays);
    }
}

// A motion that steps 10 times a second is drawn at most 10 times a second: by default silently,
// asked for more with a warning.
TEST_F(MotionPicturesTest, NoMorePicturesThanTheMotionHasSteps) {
    WriteMotion("slow.motion", "rate 10\n0 1 0\n1000 1 200\n");
    ASSERT_EQ(Render({"--motion", "slow.motion", "--size", "32x32", "--out", "slow.gif"}).ExitCode, 0);
    EXPECT_EQ(ReadGif(File("slow.gif")).Delays, std::vector<int>(11, 10));
    const auto asked = Render({"--motion", "slow.motion", "--fps", "20", "--size", "32x32", "--out", "slow.gif"});
    ASSERT_EQ(asked.ExitCode, 0);
    EXPECT_EQ(asked.Errors,
              "kzmv507-render: warning: the motion steps 10 times a second: drawing 10 pictures a second, not 20\n");
    EXPECT_EQ(ReadGif(File("slow.gif")).Delays.size(), 11u);
}

// Frame k of the numbered pictures is the picture of the commands the window has run by then:
// those before the motion, and every step the motion sends until the frame's time.
TEST_F(MotionPicturesTest, EachPictureShowsThePoseOfItsTime) {
    const std::string text = "rate 40\n0 2 127\n130 2 230 24 20\n390 2 60 17 90\n";
    WriteMotion("arm.motion", text);
    const auto run = Render({"11", "60", "--motion", "arm.motion", "--fps", "10", "--out", "f_%02d.png"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    // Frames at 0, 100, 200, 300 ms before the end at 390 ms, and the end.
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(fs::exists(File("f_0" + std::to_string(k) + ".png"))) << k;
    EXPECT_FALSE(fs::exists(File("f_05.png")));

    const TMotion motion = ParseMotion(text);
    const std::vector<TMotionStep> steps = MotionSteps(motion, PlaybackOf(motion));
    const std::pair<int, std::chrono::microseconds> frames[] = {
        {0, std::chrono::microseconds(0)}, {2, std::chrono::milliseconds(200)}, {4, std::chrono::milliseconds(390)}};
    for (const auto& [k, at] : frames) {
        SCOPED_TRACE(k);
        std::vector<std::string> commands{"11", "60"};
        for (const TMotionStep& step : steps)
            if (step.At <= at)
                for (const TMotorSetting& setting : step.Settings)
                    commands.insert(commands.end(), {std::to_string(setting.Motor), std::to_string(setting.Setting)});
        commands.insert(commands.end(), {"--out", "pose.png"});
        ASSERT_EQ(Render(commands).ExitCode, 0);
        EXPECT_EQ(Bytes("f_0" + std::to_string(k) + ".png"), Bytes("pose.png"));
    }
    EXPECT_NE(Bytes("f_00.png"), Bytes("f_02.png"));
    EXPECT_NE(Bytes("f_02.png"), Bytes("f_04.png"));
}

// The GIF shows the pictures the PNG frames show, in one palette: flat colours keep one colour
// (no dithering noise on the background), the rest stays close; and it is the same file each time.
TEST_F(MotionPicturesTest, TheGifKeepsTheFramesColoursAndItsBytes) {
    ASSERT_EQ(Render({"--motion", Wave, "--fps", "5", "--out", "wave.gif"}).ExitCode, 0);
    ASSERT_EQ(Render({"--motion", Wave, "--fps", "5", "--out", "wave_%02d.png"}).ExitCode, 0);
    const TReadGif gif = ReadGif(File("wave.gif"));
    ASSERT_EQ(gif.Frames.size(), 17u);
    for (std::size_t k = 0; k < gif.Frames.size(); k += 8) {
        SCOPED_TRACE(k);
        const QImage png = Picture("wave_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".png");
        ASSERT_EQ(png.width(), gif.Width);
        std::set<std::array<std::uint8_t, 3>> backgroundColours;
        int far = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x) {
                const QRgb want = png.pixel(x, y);
                const auto& got = gif.Frames[k][std::size_t(y * png.width() + x)];
                if (IsBackgroundBlue(want)) backgroundColours.insert(got);
                far +=
                    std::abs(qRed(want) - got[0]) + std::abs(qGreen(want) - got[1]) + std::abs(qBlue(want) - got[2]) >
                    48;
            }
        EXPECT_EQ(backgroundColours.size(), 1u);
        // 256 colours for a textured, lit figure: its shading steps, here and there visibly.
        EXPECT_LT(far, png.width() * png.height() / 50);
    }
    const std::string first = Bytes("wave.gif");
    ASSERT_EQ(Render({"--motion", Wave, "--fps", "5", "--out", "wave.gif"}).ExitCode, 0);
    EXPECT_EQ(Bytes("wave.gif"), first);
}

}  // namespace
}  // namespace kzmv::render_test
