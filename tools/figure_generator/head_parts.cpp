// The head, all on the head bone: a rounded-box shell with a neck, a face
// screen on its front, a raised frame round the screen, ear pods and an antenna.
#include <array>
#include <cmath>
#include <numbers>

#include "figure_model.h"

namespace figure {

namespace {

// The shell is the superquadric |x/rx|^n + |y/ry|^n + |(z-cz)/rz|^n = 1.
constexpr double Rx = 250, Ry = 190, Rz = 237, Cz = 388, Squareness = 2.6;
constexpr Vec3 HeadCentre{0, 0, Cz};

// Face screen: columns and rows of quads, and its extent on the front.
constexpr int FaceCols = 9, FaceRows = 7;
constexpr double FaceLeft = -160, FaceRight = 160, FaceBottom = 255, FaceTop = 495;

double signedPower(double c, double e) { return std::copysign(std::pow(std::abs(c), e), c); }

// A point of the shell's front (y < 0) above (x, z), moved `lift` outwards along -y.
Vec3 frontPoint(double x, double z, double lift) {
    const double rest = 1.0 - std::pow(std::abs(x / Rx), Squareness) - std::pow(std::abs((z - Cz) / Rz), Squareness);
    return {x, -Ry * std::pow(std::max(rest, 0.0), 1.0 / Squareness) - lift, z};
}

// The screen's boundary, counter-clockwise seen from the front, as lattice
// positions, with the outward direction in the x-z plane at each.
struct RimPoint {
    double x, z, dx, dz;
};

std::array<RimPoint, 2 * (FaceCols + FaceRows)> screenRim() {
    std::array<RimPoint, 2 * (FaceCols + FaceRows)> rim{};
    const double w = FaceRight - FaceLeft, h = FaceTop - FaceBottom;
    const double d = std::numbers::sqrt2 / 2;
    int k = 0;
    for (int c = 0; c < FaceCols; ++c)  // bottom edge, left to right
        rim[k++] = {FaceLeft + w * c / FaceCols, FaceBottom, c == 0 ? -d : 0, c == 0 ? -d : -1};
    for (int r = 0; r < FaceRows; ++r)  // right edge, upwards
        rim[k++] = {FaceRight, FaceBottom + h * r / FaceRows, r == 0 ? d : 1, r == 0 ? -d : 0};
    for (int c = FaceCols; c > 0; --c)  // top edge, right to left
        rim[k++] = {FaceLeft + w * c / FaceCols, FaceTop, c == FaceCols ? d : 0, c == FaceCols ? d : 1};
    for (int r = FaceRows; r > 0; --r)  // left edge, downwards
        rim[k++] = {FaceLeft, FaceBottom + h * r / FaceRows, r == FaceRows ? -d : -1, r == FaceRows ? d : 0};
    return rim;
}

constexpr double ScreenLift = 3;

}  // namespace

void buildHeadShell(RunBuilder& run) {
    constexpr int Cols = 24, Rows = 13;
    Grid shell(Cols, Rows);
    for (int row = 0; row <= Rows; ++row) {
        const double phi = -std::numbers::pi / 2 + std::numbers::pi * row / Rows;
        for (int col = 0; col < Cols; ++col) {
            const double theta = -std::numbers::pi / 2 + 2 * std::numbers::pi * col / Cols;
            const double cp = row == 0 || row == Rows ? 0.0 : signedPower(std::cos(phi), 2 / Squareness);
            shell.at(col, row) = {Rx * cp * signedPower(std::cos(theta), 2 / Squareness),
                                  Ry * cp * signedPower(std::sin(theta), 2 / Squareness),
                                  Cz + Rz * signedPower(std::sin(phi), 2 / Squareness)};
        }
        shell.at(Cols, row) = shell.at(0, row);
    }
    shell.spreadUv({0, 0, 1, 1});
    run.addGrid(bone::Head, shell, HeadCentre, {.creases = 0b1100000000110u});

    // Neck: an open tube from inside the chest to inside the shell.
    const std::array<Section, 2> neck{{{95, 30, 30}, {190, 30, 30}}};
    Grid tube = loft(axisAlong('z', 1, {0, 0, 0}), neck, 14, 2.0);
    tube.spreadUv({0, 0, 1, 0.25});
    run.addGrid(bone::Head, tube, {0, 0, 140}, {.facetQuads = true});
}

void buildFaceScreen(RunBuilder& run) {
    Grid screen(FaceCols, FaceRows);
    for (int row = 0; row <= FaceRows; ++row)
        for (int col = 0; col <= FaceCols; ++col) {
            const double x = FaceLeft + (FaceRight - FaceLeft) * col / FaceCols;
            const double z = FaceBottom + (FaceTop - FaceBottom) * row / FaceRows;
            screen.at(col, row) = frontPoint(x, z, ScreenLift);
        }
    // The picture's last column and row are never drawn (they stay white), so
    // the screen spans the centres of columns 0..126 and rows 0..126; v = 0 is
    // the picture's bottom edge.
    screen.spreadUv({0.5 / 128, 1.5 / 128, 126.5 / 128, 127.5 / 128});
    run.addGrid(bone::Head, screen, HeadCentre, {.facetQuads = true});
}

void buildFaceFrameAndEars(RunBuilder& run) {
    const auto rim = screenRim();
    const int n = static_cast<int>(rim.size());
    Grid frame(n, 3);
    for (int k = 0; k <= n; ++k) {
        const RimPoint& p = rim[k % n];
        frame.at(k, 0) = frontPoint(p.x, p.z, ScreenLift);
        frame.at(k, 1) = frontPoint(p.x, p.z, 14);
        frame.at(k, 2) = frontPoint(p.x + p.dx * 22, p.z + p.dz * 22, 14);
        frame.at(k, 3) = frontPoint(p.x + p.dx * 34, p.z + p.dz * 34, -8);
    }
    frame.spreadUv({0, 0, 1, 0.5});
    run.addGrid(bone::Head, frame, HeadCentre, {.facetQuads = true});

    for (int side : {1, -1}) {
        const std::array<Section, 5> pod{{{220, 70, 70}, {262, 80, 80}, {280, 72, 72}, {288, 50, 50}, {291, 0, 0}}};
        Grid ear = loft(axisAlong('x', side, {0, 0, 380}), pod, 19, 2.0);
        ear.spreadUv({side > 0 ? 0.0 : 1.0, 0.5, side > 0 ? 1.0 : 2.0, 1});
        run.addGrid(bone::Head, ear, {255.0 * side, 0, 380}, {.creases = 0b1110u});
    }
}

void buildAntenna(RunBuilder& run) {
    const std::array<Section, 3> stalk{{{598, 8, 8}, {622, 8, 8}, {646, 8, 8}}};
    Grid rod = loft(axisAlong('z', 1, {0, 0, 0}), stalk, 5, 2.0);
    rod.spreadUv({0, 0, 1, 0.25});
    run.addGrid(bone::Head, rod, {0, 0, 600});

    // Ball on top, reaching z = 667.
    constexpr double r = 13.5, cz = 667 - r;
    std::array<Section, 6> ball{};
    for (int i = 0; i <= 5; ++i) {
        const double phi = -std::numbers::pi / 2 + std::numbers::pi * i / 5;
        const double c = i == 0 || i == 5 ? 0.0 : r * std::cos(phi);
        ball[i] = {cz + r * std::sin(phi), c, c};
    }
    Grid sphere = loft(axisAlong('z', 1, {0, 0, 0}), ball, 10, 2.0);
    sphere.spreadUv({0, 0.5, 1, 1});
    run.addGrid(bone::Head, sphere, {0, 0, cz}, {.creases = 0b10110u});
}

}  // namespace figure
