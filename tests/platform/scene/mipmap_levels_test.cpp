// The smaller levels of a mipmap chain made on the processor: each texel from its 2x2 block,
// rows averaged first, every average rounded half up, and blocks cut by a 1-wide or 1-high edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/scene/mipmap_levels.h"

namespace kzmv {
namespace {

// A picture whose every texel has the same value in all four channels.
TTextureImage Grey(int width, int height, const std::vector<int>& values) {
    TTextureImage image;
    image.Width = width;
    image.Height = height;
    for (const int value : values)
        for (int channel = 0; channel < 4; ++channel) image.Rgba.push_back(static_cast<std::uint8_t>(value));
    return image;
}

std::vector<int> ChannelValues(const TTextureImage& image, int channel) {
    std::vector<int> values;
    for (std::size_t i = channel; i < image.Rgba.size(); i += 4) values.push_back(image.Rgba[i]);
    return values;
}

TEST(MipmapLevels, EachTexelIsTheRoundedAverageOfItsRowsAverages) {
    struct TCase {
        const char* what;
        std::vector<int> block;  // top-left, top-right, bottom-left, bottom-right
        int expected;
    };
    const TCase cases[] = {
        {"equal texels", {77, 77, 77, 77}, 77},
        {"halves round up", {0, 1, 0, 1}, 1},
        // The average of all four rounded once would give 0.
        {"rows first, each rounded", {0, 1, 0, 0}, 1},
        {"both ends of the range", {0, 255, 255, 0}, 128},
        {"white stays white", {255, 255, 255, 255}, 255},
        {"dark rows", {3, 4, 10, 200}, 55},
    };
    for (const TCase& c : cases) {
        const TTextureImage half = HalvedLevel(Grey(2, 2, c.block));
        ASSERT_EQ(half.Width, 1) << c.what;
        ASSERT_EQ(half.Height, 1) << c.what;
        EXPECT_EQ(ChannelValues(half, 0), std::vector<int>{c.expected}) << c.what;
    }
}

TEST(MipmapLevels, ChannelsAndBlocksStaySeparate) {
    // 4 x 2 texels: two blocks side by side, channels with different values.
    TTextureImage image;
    image.Width = 4;
    image.Height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.Rgba.insert(image.Rgba.end(), {std::uint8_t(10 * x + y), std::uint8_t(200 - x), 0, 255});
    const TTextureImage half = HalvedLevel(image);
    ASSERT_EQ(half.Width, 2);
    ASSERT_EQ(half.Height, 1);
    // Red: rows (0+10+1)/2 = 5 and (1+11+1)/2 = 6, then (5+6+1)/2 = 6; the right block 26.
    EXPECT_EQ(ChannelValues(half, 0), (std::vector<int>{6, 26}));
    EXPECT_EQ(ChannelValues(half, 1), (std::vector<int>{200, 198}));
    EXPECT_EQ(ChannelValues(half, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(ChannelValues(half, 3), (std::vector<int>{255, 255}));
}

TEST(MipmapLevels, OneTexelWideOrHighPicturesHalveAlongTheOtherSide) {
    const TTextureImage column = HalvedLevel(Grey(1, 4, {0, 1, 100, 50}));
    EXPECT_EQ(column.Width, 1);
    EXPECT_EQ(column.Height, 2);
    EXPECT_EQ(ChannelValues(column, 0), (std::vector<int>{1, 75}));
    const TTextureImage row = HalvedLevel(Grey(2, 1, {9, 20}));
    EXPECT_EQ(row.Width, 1);
    EXPECT_EQ(row.Height, 1);
    EXPECT_EQ(ChannelValues(row, 0), std::vector<int>{15});
}

}  // namespace
}  // namespace kzmv
