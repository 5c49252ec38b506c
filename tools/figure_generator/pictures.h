// The figure's pictures, drawn with QPainter: six textures, five face
// pictures and the banner. Every picture is the same on every run.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace figure {

struct NamedPicture {
    QString fileName;  // e.g. "bami101.bmp"
    QImage image;      // opaque, 24-bit when saved
};

// "bami101.bmp" .. "bami106.bmp"; "bami103.bmp" shows face picture 1.
std::vector<NamedPicture> texturePictures();

// Face picture n (1..5): eyes (outside columns 41..85) of expression n and the
// mouth (inside columns 41..85) of mouth shape n, on a background that depends
// on the row only, so any picture's centre strip fits any other picture.
QImage facePicture(int n);

// The face texture as the figure window composes it from a base and a strip
// picture: (0,0)-(126,126) from the base, columns 41..85 of rows 0..126 from
// the strip, the last column and row white.
QImage composedFace(int base, int strip);

// 378 x 128 on pure black: a square logo at the left, "Pomotiko" at the right.
QImage bannerPicture();

// Writes a 24-bit Windows bitmap; throws std::runtime_error when it cannot.
void saveBitmap(const QImage& image, const QString& path);

}  // namespace figure
