// Face pictures: an LED screen with glowing eyes and mouth. The eyes lie in
// columns 4..37 and 90..123, the mouth in columns 44..82, so a picture's
// centre strip (columns 41..85) carries its mouth and nothing of its eyes.
#include <QPainter>
#include <QPainterPath>

#include "pictures.h"

namespace figure {

namespace {

const QColor Glow(110, 236, 255);
const QColor Highlight(235, 252, 255);
const QColor Blush(255, 120, 170);
constexpr double LeftEye = 21, RightEye = 106, EyeRow = 50;

// Background that depends on the row only: a gradient with faint scan lines.
void screenBackground(QImage& image) {
    // Every colour channel brightens with the row, and each fourth row (y % 4 == 3) gets 6 more on
    // all channels; for row 127 that gives 18+10+6, 26+15+6, 52+25+6, that is (34, 47, 83).
    for (int y = 0; y < image.height(); ++y) {
        const int shade = y % 4 == 3 ? 6 : 0;
        const QColor c(18 + y / 12 + shade, 26 + y / 8 + shade, 52 + y / 5 + shade);
        for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, c);
    }
}

QPen glowPen(double width) { return QPen(Glow, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void roundEye(QPainter& p, double cx) {
    p.setPen(Qt::NoPen);
    p.setBrush(Glow);
    // The eye spans cx ± 11, so the left eye covers columns 10..32 and the right 95..117, inside
    // the eye columns and clear of the mouth strip.
    p.drawEllipse(QPointF(cx, EyeRow), 11, 14);
    p.setBrush(Highlight);
    p.drawEllipse(QPointF(cx - 4, EyeRow - 6), 4, 4);
}

void happyEye(QPainter& p, double cx) {
    QPainterPath arc;
    arc.moveTo(cx - 12, EyeRow + 4);
    arc.quadTo(cx, EyeRow - 18, cx + 12, EyeRow + 4);
    p.setPen(glowPen(6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
}

void sleepyEye(QPainter& p, double cx) {
    QPainterPath lid;
    lid.moveTo(cx - 12, EyeRow);
    lid.quadTo(cx, EyeRow + 10, cx + 12, EyeRow);
    p.setPen(glowPen(5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lid);
}

void surprisedEye(QPainter& p, double cx) {
    p.setPen(glowPen(4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(cx, EyeRow), 13, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Highlight);
    p.drawEllipse(QPointF(cx, EyeRow), 4, 4);
}

void blush(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Blush.red(), Blush.green(), Blush.blue(), 150));
    // The cheeks sit two columns inward of the eyes (23 and 104) with a half-width of 9, reaching
    // columns 14..32 and 95..113, so they stay outside the strip and are painted with the eyes.
    p.drawEllipse(QPointF(LeftEye + 2, 82), 9, 5);
    p.drawEllipse(QPointF(RightEye - 2, 82), 9, 5);
}

// Expressions 1 to 4 have their own eyes; every other number, 5 among them, gives the wink: a
// round left eye, a happy right eye and blush.
void eyes(QPainter& p, int expression) {
    switch (expression) {
        case 1: roundEye(p, LeftEye), roundEye(p, RightEye); break;
        case 2:
            happyEye(p, LeftEye), happyEye(p, RightEye);
            blush(p);
            break;
        case 3: sleepyEye(p, LeftEye), sleepyEye(p, RightEye); break;
        case 4: surprisedEye(p, LeftEye), surprisedEye(p, RightEye); break;
        default:
            roundEye(p, LeftEye), happyEye(p, RightEye);
            blush(p);
            break;  // a wink
    }
}

void mouth(QPainter& p, int shape) {
    // The centre column 63.5 is the middle of the 128-wide picture; the widest shape, the grin at
    // ± 18, reaches 45.5..81.5 and so stays inside the strip.
    constexpr double cx = 63.5, row = 94;
    QPainterPath path;
    switch (shape) {
        case 1:  // smile
            path.moveTo(cx - 15, row - 5);
            path.quadTo(cx, row + 14, cx + 15, row - 5);
            p.setPen(glowPen(5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            return;
        case 2:  // "o"
            p.setPen(glowPen(5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(cx, row + 2), 8, 10);
            return;
        case 3:  // straight
            p.setPen(glowPen(5));
            p.drawLine(QPointF(cx - 13, row + 2), QPointF(cx + 13, row + 2));
            return;
        case 4:  // wide open grin with a tongue
            path.moveTo(cx - 18, row - 6);
            path.lineTo(cx + 18, row - 6);
            path.quadTo(cx + 17, row + 16, cx, row + 16);
            path.quadTo(cx - 17, row + 16, cx - 18, row - 6);
            p.setPen(Qt::NoPen);
            p.setBrush(Glow);
            p.drawPath(path);
            p.setBrush(Blush);
            p.drawEllipse(QPointF(cx, row + 10), 8, 5);
            return;
        default:  // cat mouth "w"
            path.moveTo(cx - 16, row - 2);
            path.quadTo(cx - 8, row + 12, cx, row);
            path.quadTo(cx + 8, row + 12, cx + 16, row - 2);
            p.setPen(glowPen(5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            return;
    }
}

}  // namespace

QImage facePicture(int n) {
    QImage image(128, 128, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    screenBackground(image);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Eyes only outside the strip, the mouth only inside it.
    p.setClipRegion(QRegion(0, 0, 41, 128) + QRegion(86, 0, 42, 128));
    eyes(p, n);
    // Columns 41..85 and rows 0..126 take the mouth; row 127 and the outside columns keep only the
    // background.
    p.setClipRect(41, 0, 45, 127);
    mouth(p, n);
    return image;
}

// Starts from white, copies the base face's columns and rows 0..126, then overwrites columns
// 41..85 with the strip picture's mouth; for example base 1 with strip 4 gives round eyes over the
// grin, and column and row 127 stay white.
QImage composedFace(int base, int strip) {
    QImage face(128, 128, QImage::Format_RGB32);
    face.fill(Qt::white);
    QPainter p(&face);
    // Source and target rectangles have the same size, so the pixels are copied without scaling.
    p.drawImage(QRect(0, 0, 127, 127), facePicture(base), QRect(0, 0, 127, 127));
    p.drawImage(QRect(41, 0, 45, 127), facePicture(strip), QRect(41, 0, 45, 127));
    return face;
}

}  // namespace figure
