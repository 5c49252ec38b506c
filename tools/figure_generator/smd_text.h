// The model text: skeleton part, then every run's triangles, CR LF line ends.
#pragma once

#include <string>
#include <vector>

#include "geometry.h"

namespace figure {

// One corner line: "%3d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f".
std::string cornerLine(const Corner& corner);

// The whole model text; it begins with skeletonText() byte for byte.
std::string modelText(const std::vector<Run>& runs);

}  // namespace figure
