// The banner: on pure black (which the viewer shows as transparent), a
// square logo at the left and the name "Pomotiko" at the right, its letters
// drawn as strokes of our own so that no font file shapes the picture.
#include <QPainter>
#include <QPainterPath>

#include "pictures.h"

namespace figure {

namespace {

// Letters in units of the x-height, baseline at y = 0, up is -y. Each adds its
// strokes at x and returns its width.
double letter(QPainterPath& path, char c, double x) {
    switch (c) {
        case 'P':
            path.moveTo(x, 0);
            path.lineTo(x, -1.4);
            path.lineTo(x + 0.4, -1.4);
            path.arcTo(QRectF(x, -1.4, 0.8, 0.8), 90, -180);
            path.lineTo(x, -0.6);
            return 0.8;
        case 'o': path.addEllipse(QRectF(x, -1, 0.9, 1)); return 0.9;
        case 'm':
            path.moveTo(x, 0);
            path.lineTo(x, -1);
            path.moveTo(x, -0.6);
            path.cubicTo(x, -1.1, x + 0.55, -1.1, x + 0.55, -0.6);
            path.lineTo(x + 0.55, 0);
            path.moveTo(x + 0.55, -0.6);
            path.cubicTo(x + 0.55, -1.1, x + 1.1, -1.1, x + 1.1, -0.6);
            path.lineTo(x + 1.1, 0);
            return 1.1;
        case 't':
            path.moveTo(x + 0.2, -1.35);
            path.lineTo(x + 0.2, -0.25);
            path.quadTo(x + 0.2, 0, x + 0.5, 0);
            path.moveTo(x, -1);
            path.lineTo(x + 0.5, -1);
            return 0.5;
        case 'i':
            path.moveTo(x, 0);
            path.lineTo(x, -1);
            path.addEllipse(QPointF(x, -1.38), 0.14, 0.14);
            return 0.0;
        case 'k':
            path.moveTo(x, 0);
            path.lineTo(x, -1.4);
            path.moveTo(x + 0.6, -1);
            path.lineTo(x, -0.4);
            path.moveTo(x + 0.2, -0.6);
            path.lineTo(x + 0.62, 0);
            return 0.62;
        default: return 0.5;
    }
}

void drawName(QPainter& p, const QRectF& box) {
    constexpr const char* Name = "Pomotiko";
    constexpr double Gap = 0.42, Stroke = 0.24;
    QPainterPath path;
    double x = 0;
    for (const char* c = Name; *c; ++c) x += letter(path, *c, x) + Gap;
    const double width = x - Gap + Stroke, height = 1.4 + Stroke;
    const double scale = std::min(box.width() / width, box.height() / height);
    p.save();
    p.translate(box.center().x() - scale * (width - Stroke) / 2,
                box.center().y() + scale * (height - Stroke) / 2 - scale * 0.2);
    p.scale(scale, scale);
    p.setPen(QPen(QColor(255, 221, 0), Stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

// The logo: the robot's head on an orange tile.
void drawLogo(QPainter& p, const QRectF& tile) {
    p.setPen(QPen(QColor(255, 200, 120), 3));
    p.setBrush(QColor(240, 128, 24));
    p.drawRoundedRect(tile.adjusted(1.5, 1.5, -1.5, -1.5), 18, 18);
    const QPointF c = tile.center() + QPointF(0, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 186, 198));  // antenna
    p.drawRect(QRectF(c.x() - 2.5, c.y() - 52, 5, 20));
    p.setBrush(QColor(230, 50, 45));
    p.drawEllipse(QPointF(c.x(), c.y() - 53), 7, 7);
    p.setBrush(QColor(255, 176, 64));  // ears
    p.drawRoundedRect(QRectF(c.x() - 50, c.y() - 16, 16, 30), 6, 6);
    p.drawRoundedRect(QRectF(c.x() + 34, c.y() - 16, 16, 30), 6, 6);
    p.setBrush(QColor(250, 250, 255));  // head
    p.drawRoundedRect(QRectF(c.x() - 42, c.y() - 36, 84, 68), 20, 20);
    p.setBrush(QColor(24, 36, 72));  // screen
    p.drawRoundedRect(QRectF(c.x() - 30, c.y() - 24, 60, 44), 8, 8);
    p.setBrush(QColor(110, 236, 255));
    p.drawEllipse(QPointF(c.x() - 14, c.y() - 8), 5, 6.5);
    p.drawEllipse(QPointF(c.x() + 14, c.y() - 8), 5, 6.5);
    QPainterPath smile;
    smile.moveTo(c.x() - 9, c.y() + 5);
    smile.quadTo(c.x(), c.y() + 14, c.x() + 9, c.y() + 5);
    p.setPen(QPen(QColor(110, 236, 255), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(smile);
}

}  // namespace

QImage bannerPicture() {
    QImage image(378, 128, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 0));
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawLogo(p, QRectF(8, 8, 112, 112));
    drawName(p, QRectF(140, 20, 230, 88));
    return image;
}

}  // namespace figure
