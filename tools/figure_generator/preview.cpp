/*
 * Renders the figure in software so it can be checked by eye. loadTextures gathers the pictures by
 * file name, with the face texture composed from a chosen base and strip picture. viewFrom builds
 * the camera axes for one turn and tilt. drawView projects every run's triangles orthographically
 * into one rectangle of the sheet, with its own depth buffer, so views placed side by side never
 * hide each other. previewSheet draws three whole-body views in a row; faceSheet draws one head
 * close-up for each of the 25 base and strip pairs.
 */
#include "preview.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "pictures.h"

namespace figure {

namespace {

struct View {
    Vec3 right, up, forward;  // orthonormal; forward points into the picture
};

// Worked case: turn 0 and tilt 0 give forward (0,1,0), right (1,0,0) and up (0,0,1). Turn 90 gives
// forward (-1,0,0), so the camera sits on the +x side. A positive tilt makes forward.z negative,
// so the camera looks down.
View viewFrom(double turnDegrees, double tiltDegrees) {
    const double a = turnDegrees * M_PI / 180, t = tiltDegrees * M_PI / 180;
    // turn 0 looks at the figure's front (along +y); positive turns walk round
    // to its left side (+x).
    const Vec3 forward = normalized({-std::sin(a) * std::cos(t), std::cos(a) * std::cos(t), -std::sin(t)});
    // Right is taken from forward and world +z, and up is then rebuilt from right and forward, so
    // the three axes stay orthonormal for any tilt short of straight up or down.
    const Vec3 right = normalized(cross(forward, {0, 0, 1}));
    return {right, cross(right, forward), forward};
}

using Textures = QHash<QString, QImage>;

// The "bami103.bmp" entry from texturePictures (face picture 1) is overwritten, so drawn runs show
// the chosen base and strip combination instead.
Textures loadTextures(int faceBase, int faceStrip) {
    Textures textures;
    for (const NamedPicture& p : texturePictures()) textures.insert(p.fileName, p.image);
    textures.insert("bami103.bmp", composedFace(faceBase, faceStrip));
    return textures;
}

// Rasterises every run into `target` inside `area` with a depth buffer,
// fitting left..right and bottom..top of the view plane. Texture points and
// normals are interpolated per pixel (the views are orthographic, so linear
// interpolation on the picture is exact); back faces are dropped.
void drawView(QImage& target, const std::vector<Run>& runs, const Textures& textures, const View& view,
              const QRect& area, double left, double right, double bottom, double top) {
    // Uses the smaller of the two ratios, so the whole left..right by bottom..top range fits and
    // is centred. For previewSheet: min(480/640, 680/930) ≈ 0.731, so the height sets the scale.
    const double scale = std::min(area.width() / (right - left), area.height() / (top - bottom));
    const double ox = area.center().x() - scale * (left + right) / 2;
    // Adds rather than subtracts because screen y grows downward while view-plane up grows upward;
    // the same flip is applied to sy below.
    const double oy = area.center().y() + scale * (bottom + top) / 2;
    // One entry per pixel of the area only, indexed from area.left()/top(). It starts at 1e300 so
    // the first triangle to reach a pixel always wins.
    std::vector<double> depth(std::size_t(area.width()) * area.height(), 1e300);
    const Vec3 light = normalized({-0.35, -0.8, 0.55});
    for (const Run& run : runs) {
        // Each run's material must be one of the loaded file names, because the found entry is
        // dereferenced directly.
        const QImage& texture = *textures.find(QString::fromStdString(run.material));
        for (const Triangle& t : run.triangles) {
            double sx[3], sy[3], sz[3];
            for (int k = 0; k < 3; ++k) {
                const Vec3 p = t.corners[k].position;
                sx[k] = ox + scale * dot(p, view.right);
                sy[k] = oy - scale * dot(p, view.up);
                sz[k] = dot(p, view.forward);
            }
            // Counter-clockwise on the view plane (y up) faces the viewer.
            const double area2 = (sx[1] - sx[0]) * (sy[0] - sy[2]) - (sy[0] - sy[1]) * (sx[2] - sx[0]);
            // Twice the signed screen area, positive for counter-clockwise corners in the view
            // plane. Zero-area and clockwise (back-facing) triangles are skipped, and the positive
            // value is the divisor for the weights below.
            if (area2 <= 0) continue;
            // The bounding box is clamped to the area, so triangles reaching past the rectangle
            // are cut off rather than drawn onto neighbouring views.
            const int x0 = std::max(area.left(), int(std::floor(std::min({sx[0], sx[1], sx[2]}))));
            const int x1 = std::min(area.right(), int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
            const int y0 = std::max(area.top(), int(std::floor(std::min({sy[0], sy[1], sy[2]}))));
            const int y1 = std::min(area.bottom(), int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    double w[3];
                    for (int k = 0; k < 3; ++k) {
                        const int a = (k + 1) % 3, b = (k + 2) % 3;
                        // Edge function of the edge opposite corner k, taken at the pixel centre
                        // and divided by area2. This gives barycentric weights that sum to 1 and
                        // are all non-negative only inside the triangle.
                        w[k] = ((sx[b] - sx[a]) * (sy[a] - py) - (sy[a] - sy[b]) * (px - sx[a])) / area2;
                    }
                    if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
                    const double z = w[0] * sz[0] + w[1] * sz[1] + w[2] * sz[2];
                    double& stored = depth[std::size_t(y - area.top()) * area.width() + (x - area.left())];
                    // Smaller z is nearer, because forward points into the picture. A tie keeps
                    // the triangle drawn first.
                    if (z >= stored) continue;
                    stored = z;
                    double u = 0, v = 0;
                    Vec3 n{};
                    for (int k = 0; k < 3; ++k) {
                        u += w[k] * t.corners[k].u;
                        v += w[k] * t.corners[k].v;
                        n = n + t.corners[k].normal * w[k];
                    }
                    const int tx = std::clamp(int(u * texture.width()), 0, texture.width() - 1);
                    // v is flipped because image row 0 is the top of the picture. The clamp keeps
                    // u or v of exactly 1 on the last texel.
                    const int ty = std::clamp(int((1 - v) * texture.height()), 0, texture.height() - 1);
                    const QColor c = texture.pixelColor(tx, ty);
                    // An ambient 0.35 plus up to 0.7 of diffuse light gives a factor of 0.35 to
                    // 1.05. The channel lambda caps the result at 255.
                    const double lit = 0.35 + 0.7 * std::max(0.0, dot(normalized(n), light));
                    auto channel = [lit](int value) { return std::min(255, int(value * lit)); };
                    target.setPixelColor(x, y, QColor(channel(c.red()), channel(c.green()), channel(c.blue())));
                }
        }
    }
}

}  // namespace

QImage previewSheet(const std::vector<Run>& runs, int faceBase, int faceStrip) {
    const Textures textures = loadTextures(faceBase, faceStrip);
    QImage sheet(1500, 700, QImage::Format_RGB32);
    sheet.fill(QColor(40, 60, 200));
    // Each pair is {turn, tilt} in degrees: front, left side, and a three-quarter view from
    // slightly above.
    const double views[3][2] = {{0, 0}, {90, 0}, {35, 12}};
    for (int i = 0; i < 3; ++i)
        drawView(sheet, runs, textures, viewFrom(views[i][0], views[i][1]), QRect(i * 500 + 10, 10, 480, 680), -320,
                 320, -250, 680);
    return sheet;
}

QImage faceSheet(const std::vector<Run>& runs) {
    QImage sheet(5 * 220, 5 * 220, QImage::Format_RGB32);
    sheet.fill(QColor(40, 60, 200));
    // Textures are rebuilt for every cell because each cell needs a different composed face. The
    // view range 140..680 vertically keeps only the upper body and head in a 210-pixel square.
    for (int base = 1; base <= 5; ++base)
        for (int strip = 1; strip <= 5; ++strip)
            drawView(sheet, runs, loadTextures(base, strip), viewFrom(0, 0),
                     QRect((strip - 1) * 220 + 5, (base - 1) * 220 + 5, 210, 210), -300, 300, 140, 680);
    return sheet;
}

}  // namespace figure
