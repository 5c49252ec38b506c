// A software look at the figure: orthographic views drawn with QPainter,
// far triangles first, back faces dropped, textured and lit per triangle.
#pragma once

#include <QImage>

#include <vector>

#include "geometry.h"

namespace figure {

// Front, side (from the figure's left) and three-quarter views side by side,
// with the face composed from base picture `faceBase` and strip `faceStrip`.
QImage previewSheet(const std::vector<Run>& runs, int faceBase, int faceStrip);

// Close-ups of the head from the front, one per face combination: rows are
// base pictures 1..5, columns strip pictures 1..5.
QImage faceSheet(const std::vector<Run>& runs);

}  // namespace figure
