// The six textures. Parts of the figure map their texture points into bands
// of these pictures (see body_parts.cpp and head_parts.cpp).
#include <QLinearGradient>
#include <QPainter>

#include <stdexcept>

#include "pictures.h"

namespace figure {

namespace {

QImage blank(int size, QColor colour) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

// Fills a horizontal band (image rows top..bottom-1) with a vertical gradient.
void band(QPainter& p, int width, int top, int bottom, QColor from, QColor to) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(0, top, width, bottom - top, g);
}

// Body: white panels (v 0.5..1), grey ribbed joints (v 0.25..0.5), orange boots.
QImage bodyTexture() {
    QImage image = blank(128, Qt::white);
    QPainter p(&image);
    band(p, 128, 0, 64, QColor(250, 251, 253), QColor(222, 227, 235));
    band(p, 128, 64, 96, QColor(150, 158, 172), QColor(118, 126, 140));
    for (int y = 66; y < 96; y += 6) p.fillRect(0, y, 128, 2, QColor(96, 104, 118));
    band(p, 128, 96, 128, QColor(255, 170, 60), QColor(226, 118, 28));
    p.fillRect(0, 124, 128, 4, QColor(70, 60, 56));  // soles and heels
    return image;
}

QImage gloveTexture() {
    QImage image = blank(64, Qt::black);
    QPainter p(&image);
    band(p, 64, 0, 64, QColor(92, 98, 112), QColor(58, 62, 74));
    return image;
}

// Face frame (v 0..0.5) and ear pods (v 0.5..1, the outer cap at the top).
QImage trimTexture() {
    QImage image = blank(64, Qt::black);
    QPainter p(&image);
    band(p, 64, 0, 8, QColor(214, 220, 230), QColor(200, 206, 218));  // speaker cap
    band(p, 64, 8, 32, QColor(255, 160, 40), QColor(236, 128, 24));
    band(p, 64, 32, 64, QColor(255, 172, 56), QColor(232, 120, 20));
    return image;
}

QImage shellTexture() {
    QImage image = blank(256, Qt::white);
    QPainter p(&image);
    band(p, 256, 0, 256, QColor(252, 252, 255), QColor(226, 231, 240));
    // A faint seam round the head, high on the crown.
    p.fillRect(0, 40, 256, 3, QColor(206, 212, 224));
    return image;
}

// Antenna: grey rod (v 0..0.5), red light (v 0.5..1).
QImage antennaTexture() {
    QImage image = blank(32, Qt::black);
    QPainter p(&image);
    band(p, 32, 0, 16, QColor(255, 110, 90), QColor(214, 40, 40));
    band(p, 32, 16, 32, QColor(170, 176, 188), QColor(130, 136, 150));
    return image;
}

}  // namespace

std::vector<NamedPicture> texturePictures() {
    return {{"bami101.bmp", bodyTexture()}, {"bami102.bmp", gloveTexture()}, {"bami103.bmp", facePicture(1)},
            {"bami104.bmp", trimTexture()}, {"bami105.bmp", shellTexture()}, {"bami106.bmp", antennaTexture()}};
}

void saveBitmap(const QImage& image, const QString& path) {
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    out.setDotsPerMeterX(3780);
    out.setDotsPerMeterY(3780);
    if (!out.save(path, "BMP")) throw std::runtime_error("saveBitmap(): cannot write " + path.toStdString());
}

}  // namespace figure
