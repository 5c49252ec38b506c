// Checks of the committed figure data: the model text and the reference
// animation as a reader meets them, and the pictures beside them.
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads in binary mode so that CR LF pairs survive. A file that cannot be opened gives an empty
// string, and the calling test's own checks report it.
std::string readFile(const std::string& relative) {
    std::ifstream in(std::string(FIGURE_DATA_ROOT) + "/" + relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Splits at CR LF; a lone CR or LF anywhere fails the test that asks.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each CR LF ends a line and is dropped. Text after the last CR LF becomes one more line, so
    // "a\r\nb" and "a\r\nb\r\n" both give "a" and "b", with no empty last line.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

struct Vec {
    double x, y, z;
};
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct CornerLine {
    std::string text;
    int bone;
    Vec position, normal;
    double u, v;
};

struct Triangle {
    std::string material;
    std::array<CornerLine, 3> corners;
};

struct Model {
    std::vector<std::string> lines;
    std::size_t trianglesLine = 0;  // index of "triangles"
    std::vector<Triangle> triangles;
};

CornerLine parseCorner(const std::string& line) {
    // Fields that sscanf cannot read keep their zero defaults. The whole text is kept so that
    // tests can compare it with a re-print of the parsed numbers.
    CornerLine c{line, 0, {}, {}, 0, 0};
    std::sscanf(line.c_str(), "%d %lf %lf %lf %lf %lf %lf %lf %lf", &c.bone, &c.position.x, &c.position.y,
                &c.position.z, &c.normal.x, &c.normal.y, &c.normal.z, &c.u, &c.v);
    return c;
}

const Model& model() {
    // Parsed once by a function-local static and shared by every test. The last line that equals
    // "triangles" wins, and if there is none, trianglesLine stays 0.
    static const Model m = [] {
        Model m;
        m.lines = crlfLines(readFile("resources/belmori.smd"));
        for (std::size_t i = 0; i < m.lines.size(); ++i)
            if (m.lines[i] == "triangles") m.trianglesLine = i;
        // Each block is a material line followed by three corner lines. The loop stops when fewer
        // than four lines remain, so the closing "end" is never read as a material.
        for (std::size_t i = m.trianglesLine + 1; i + 3 < m.lines.size(); i += 4)
            m.triangles.push_back(
                {m.lines[i], {parseCorner(m.lines[i + 1]), parseCorner(m.lines[i + 2]), parseCorner(m.lines[i + 3])}});
        return m;
    }();
    return m;
}

TEST(FigureModelText, EveryLineEndsWithCrLf) {
    const std::string text = readFile("resources/belmori.smd");
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::size_t lone = 0;
    // The LF of a CR LF pair has a CR before it, and the CR has an LF after it. Any other CR or
    // LF, including one at either end of the text, counts as lone.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++lone;
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++lone;
    }
    EXPECT_EQ(lone, 0u);
}

TEST(FigureModelText, AnimationTextIsTheModelsBeginningUpToTheSkeletonEnd) {
    const std::string model = readFile("resources/belmori.smd");
    const std::string animation = readFile("resources/walkhm.smd");
    ASSERT_GE(animation.size(), 3u);
    EXPECT_EQ(animation.substr(animation.size() - 5), "\r\nend");
    // The animation must be exactly the model's text up to its skeleton's closing "end", with no
    // line break after it. The model must go on right there with CR LF, "triangles", CR LF.
    EXPECT_EQ(model.compare(0, animation.size(), animation), 0);
    EXPECT_EQ(model.substr(animation.size(), 13), "\r\ntriangles\r\n");
}

TEST(FigureModelText, NodesAndReferenceFrameAreWrittenInTheWritersFormats) {
    const auto& lines = model().lines;
    ASSERT_GT(lines.size(), 60u);
    EXPECT_EQ(lines[0], "version 1");
    EXPECT_EQ(lines[1], "nodes");
    // Parent -1 is seeded as seen, so a root passes. Any other parent must be an id already read
    // on an earlier line.
    std::set<int> parentsSeen{-1};
    for (int b = 0; b < 27; ++b) {
        SCOPED_TRACE(lines[2 + b]);
        int id = -2, parent = -2;
        char name[64] = {};
        ASSERT_EQ(std::sscanf(lines[2 + b].c_str(), "%d \"%63[^\"]\" %d", &id, name, &parent), 3);
        EXPECT_EQ(id, b);
        EXPECT_TRUE(parentsSeen.count(parent)) << "parent listed after its child";
        parentsSeen.insert(id);
        char again[96];
        // Re-printing with width-3 ids must give the line back, so spacing and quoting are checked
        // as well as the values.
        std::snprintf(again, sizeof again, "%3d \"%s\" %3d", id, name, parent);
        EXPECT_EQ(lines[2 + b], again);
    }
    EXPECT_EQ(lines[29], "end");
    EXPECT_EQ(lines[30], "skeleton");
    EXPECT_EQ(lines[31], "time 0");
    for (int b = 0; b < 27; ++b) {
        const std::string& line = lines[32 + b];
        SCOPED_TRACE(line);
        int id = -1;
        double v[6];
        ASSERT_EQ(
            std::sscanf(line.c_str(), "%d %lf %lf %lf %lf %lf %lf", &id, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 7);
        EXPECT_EQ(id, b);
        char again[160];
        // Six values with six decimals each, compared as text, so any other rounding or padding
        // fails.
        std::snprintf(again, sizeof again, "%3d %.6f %.6f %.6f %.6f %.6f %.6f", id, v[0], v[1], v[2], v[3], v[4], v[5]);
        EXPECT_EQ(line, again);
    }
    EXPECT_EQ(lines[59], "end");
    EXPECT_EQ(model().trianglesLine, 60u);
    EXPECT_EQ(lines.back(), "end");
    // Counts the lines after the "triangles" line at index 60, leaving out the final "end". That
    // count must split into whole four-line blocks.
    EXPECT_EQ((lines.size() - 1 - 61) % 4, 0u) << "triangle blocks are four lines each";
}

TEST(FigureModelText, TrianglesComeInTheSevenRuns) {
    struct RunCase {
        const char* material;
        std::size_t triangles;
    };
    const RunCase expected[] = {{"bami102.bmp", 109}, {"bami101.bmp", 528}, {"bami102.bmp", 109}, {"bami106.bmp", 100},
                                {"bami105.bmp", 604}, {"bami103.bmp", 126}, {"bami104.bmp", 458}};
    std::vector<RunCase> runs;
    // Consecutive triangles with one material form a run, and a material that comes back later
    // starts a new run, as bami102.bmp does. The stored c_str pointers stay valid because model()
    // keeps its strings for the whole run.
    for (const Triangle& t : model().triangles)
        if (runs.empty() || t.material != runs.back().material)
            runs.push_back({t.material.c_str(), 1});
        else
            ++runs.back().triangles;
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(runs[i].material, expected[i].material);
        EXPECT_EQ(runs[i].triangles, expected[i].triangles);
    }
}

TEST(FigureModelText, CornerLinesAreOneBoneLinesOfTheSkinningBones) {
    const std::set<int> skinning{2, 5, 6, 10, 11, 14, 16, 17, 20, 21, 25};
    const std::set<std::string> headTextures{"bami103.bmp", "bami104.bmp", "bami105.bmp", "bami106.bmp"};
    for (const Triangle& t : model().triangles)
        for (const CornerLine& c : t.corners) {
            SCOPED_TRACE(c.text);
            char again[200];
            // Re-printing with four decimals must give the exact line. With a width-3 id, any bone
            // below 100 starts the line with a space, which the next check requires.
            std::snprintf(again, sizeof again, "%3d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f", c.bone, c.position.x,
                          c.position.y, c.position.z, c.normal.x, c.normal.y, c.normal.z, c.u, c.v);
            ASSERT_EQ(c.text, again);
            ASSERT_EQ(c.text[0], ' ');
            // %.4f prints "-0.0000" for tiny negative values. It is rejected both inside the line
            // and as the last field, which has no trailing space.
            ASSERT_EQ(c.text.find("-0.0000 "), std::string::npos) << "negative zero";
            ASSERT_NE(c.text.substr(c.text.size() - 8), " -0.0000");
            ASSERT_TRUE(skinning.count(c.bone));
            // Every corner of a triangle with a head texture must belong to bone 25.
            if (headTextures.count(t.material)) {
                ASSERT_EQ(c.bone, 25);
            }
        }
}

// A reader shares corners whose bone, position and normal are bit-equal, and
// texture points that are equal; equal written text means equal values here.
TEST(FigureModelText, SharedCornersAndTexturePointsAddUpAsExpected) {
    std::set<std::string> vertices, texturePoints;
    for (const Triangle& t : model().triangles)
        for (const CornerLine& c : t.corners) {
            // The last two spaces mark off u and v. Text before the second-to-last space is bone,
            // position and normal, and the rest, with its leading space, is the texture point.
            // Equal strings therefore stand for shared values.
            const std::size_t last = c.text.rfind(' '), uv = c.text.rfind(' ', last - 1);
            vertices.insert(c.text.substr(0, uv));
            texturePoints.insert(c.text.substr(uv));
        }
    EXPECT_EQ(vertices.size(), 2163u);
    EXPECT_EQ(texturePoints.size(), 1076u);
}

TEST(FigureModelText, NormalsAreUnitAndFrontFacesCounterClockwise) {
    for (const Triangle& t : model().triangles) {
        const auto& c = t.corners;
        SCOPED_TRACE(c[0].text);
        for (const CornerLine& k : c) ASSERT_NEAR(std::sqrt(dot(k.normal, k.normal)), 1.0, 1e-3);
        // The cross product of the two edges from corner 0 is the face normal of a
        // counter-clockwise triangle. It must be nonzero and point to the same side as the sum of
        // the three corner normals.
        const Vec n = cross(sub(c[1].position, c[0].position), sub(c[2].position, c[0].position));
        const Vec sum{c[0].normal.x + c[1].normal.x + c[2].normal.x, c[0].normal.y + c[1].normal.y + c[2].normal.y,
                      c[0].normal.z + c[1].normal.z + c[2].normal.z};
        ASSERT_GT(std::sqrt(dot(n, n)), 1e-6) << "degenerate triangle";
        ASSERT_GT(dot(n, sum), 0.0) << "winding disagrees with the normals";
    }
}

TEST(FigureModelText, FigureStandsInTheBindPose) {
    double low = 1e9, high = -1e9;
    for (const Triangle& t : model().triangles)
        for (const CornerLine& c : t.corners) {
            low = std::min(low, c.position.z);
            high = std::max(high, c.position.z);
            if (c.bone == 16 || c.bone == 17) {  // left arm
                EXPECT_GT(c.position.x, 50.0) << c.text;
            }
            // Bones 20 and 21 must lie on the negative side of x, opposite bones 16 and 17.
            if (c.bone == 20 || c.bone == 21) {
                EXPECT_LT(c.position.x, -50.0) << c.text;
            }
            if (c.bone == 6 || c.bone == 11) {
                EXPECT_LT(c.position.z, -100.0) << c.text;
            }
            if (c.bone == 25) {
                EXPECT_GT(c.position.z, 90.0) << c.text;
            }
            if (t.material == "bami103.bmp") {  // the face looks along -y
                EXPECT_LT(c.normal.y, -0.5) << c.text;
                EXPECT_GE(c.u, 0.0);
                EXPECT_LE(c.u, 1.0);
                EXPECT_GE(c.v, 0.0);
                EXPECT_LE(c.v, 1.0);
            }
        }
    // z is the height axis here: its extremes over all corners bound the figure from bottom to
    // top.
    EXPECT_NEAR(low, -233.0, 3.0);
    EXPECT_NEAR(high, 667.0, 3.0);
}

// Reads a picture and the bit depth from its bitmap header.
struct Picture {
    QImage image;
    int bitsPerPixel;
};

Picture loadPicture(const std::string& relative) {
    const std::string bytes = readFile(relative);
    // Bytes 28 and 29 of a BMP file hold the info header's bits per pixel, low byte first. A file
    // shorter than 30 bytes gives 0.
    const int bits = bytes.size() > 29 ? (unsigned char)bytes[28] | (unsigned char)bytes[29] << 8 : 0;
    return {QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "BMP"), bits};
}

// n & (n - 1) clears the lowest set bit, so the result is zero only when one bit is set. For
// example, 128 & 127 = 0, while 96 & 95 = 64.
bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

TEST(FigurePictures, TexturesAre24BitWithPowerOfTwoSides) {
    for (int n = 101; n <= 106; ++n) {
        const std::string name = "data/bami" + std::to_string(n) + ".bmp";
        SCOPED_TRACE(name);
        const Picture p = loadPicture(name);
        ASSERT_FALSE(p.image.isNull());
        EXPECT_EQ(p.bitsPerPixel, 24);
        EXPECT_TRUE(powerOfTwo(p.image.width()));
        EXPECT_TRUE(powerOfTwo(p.image.height()));
        if (n == 103) {
            EXPECT_EQ(p.image.size(), QSize(128, 128));
        }
    }
}

TEST(FigurePictures, AnyBaseWithAnyStripMakesAWholeFace) {
    std::vector<QImage> faces;
    for (int n = 1; n <= 5; ++n) {
        const Picture p = loadPicture("data/bami103_" + std::to_string(n) + ".bmp");
        ASSERT_EQ(p.bitsPerPixel, 24);
        ASSERT_EQ(p.image.size(), QSize(128, 128));
        faces.push_back(p.image.convertToFormat(QImage::Format_RGB32));
    }
    // Compares columns x0 to x1 inclusive over rows 0 to 126 and stops at the first differing
    // pixel.
    auto differ = [](const QImage& a, const QImage& b, int x0, int x1) {
        for (int y = 0; y < 127; ++y)
            for (int x = x0; x <= x1; ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) return true;
        return false;
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        // Both sides of each strip edge look the same in every picture.
        EXPECT_FALSE(differ(faces[i], faces[0], 38, 43));
        EXPECT_FALSE(differ(faces[i], faces[0], 83, 88));
        for (int j = 0; j < i; ++j) {
            // Every pair of distinct faces must differ both in columns 0 to 40 and in columns 41
            // to 85.
            EXPECT_TRUE(differ(faces[i], faces[j], 0, 40)) << "eyes of " << j + 1;
            EXPECT_TRUE(differ(faces[i], faces[j], 41, 85)) << "mouth of " << j + 1;
        }
    }
}

TEST(FigurePictures, BannerShowsALogoAndAYellowNameOnBlack) {
    const Picture p = loadPicture("resources/banner.bmp");
    ASSERT_EQ(p.image.size(), QSize(378, 128));
    EXPECT_EQ(p.bitsPerPixel, 24);
    const QImage image = p.image.convertToFormat(QImage::Format_RGB32);
    // Masking drops the alpha byte of the RGB32 value, so pure black reads as 0.
    EXPECT_EQ(image.pixel(0, 0) & 0xffffff, 0u);
    EXPECT_EQ(image.pixel(377, 127) & 0xffffff, 0u);
    int logo = 0, yellow = 0, black = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 378; ++x) {
            const QColor c = image.pixelColor(x, y);
            if ((image.pixel(x, y) & 0xffffff) == 0) ++black;
            // The left 128 columns are the logo. Right of them, every non-black pixel must have
            // blue below 60, which yellow meets.
            if (x < 128 && c != Qt::black) ++logo;
            if (x >= 128 && c.red() > 200 && c.green() > 180 && c.blue() < 60) ++yellow;
            if (x >= 128 && c != Qt::black) {
                EXPECT_LT(c.blue(), 60) << "only yellow right of the logo, at " << x << "," << y;
            }
        }
    // The logo must cover more than half of its 128 x 128 square, and black must cover more than a
    // third of the whole banner.
    EXPECT_GT(logo, 128 * 128 / 2);
    EXPECT_GT(yellow, 1000);
    EXPECT_GT(black, 378 * 128 / 3);
}

}  // namespace
