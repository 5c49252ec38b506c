#include "smd_text.h"

#include "skeleton_table.h"
#include "text_format.h"

namespace figure {

namespace {

// Four decimals; a value that rounds to zero is written without a sign, so a
// reader that matches corners bit for bit never sees a negative zero.
std::string four(double value) {
    std::string text = fixed(value, 4);
    if (text == "-0.0000") text.erase(0, 1);
    return text;
}

}  // namespace

std::string cornerLine(const Corner& c) {
    std::string line = padded(c.bone);
    for (double v : {c.position.x, c.position.y, c.position.z, c.normal.x, c.normal.y, c.normal.z, c.u, c.v})
        line += ' ' + four(v);
    return line;
}

std::string modelText(const std::vector<Run>& runs) {
    std::string text = skeletonText() + "\r\ntriangles\r\n";
    for (const Run& run : runs)
        for (const Triangle& t : run.triangles) {
            text += run.material + "\r\n";
            for (const Corner& c : t.corners) text += cornerLine(c) + "\r\n";
        }
    return text + "end\r\n";
}

}  // namespace figure
