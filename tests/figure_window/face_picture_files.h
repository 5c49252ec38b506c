#pragma once
// Face pictures as files, written and read through Qt's image library: the test pictures the
// face tests compose, and the composition the shipped pictures give.
#include <QImage>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "tests/figure_window/figure_form_fixture.h"

namespace kzmv::figure_test {

inline void WriteTestFacePictures(const fs::path& folder, const std::vector<int>& indices) {
    for (int n : indices) {
        QImage picture(128, 128, QImage::Format_RGB32);
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) picture.setPixel(x, y, 0xFF000000u | TestPicturePixel(n, x, y));
        }
        if (!picture.save(QString::fromStdString((folder / FacePictureName(n)).string()), "BMP")) {
            throw std::runtime_error("cannot write a test face picture");
        }
    }
}

// The same composition of the shipped pictures beside the executable, as the image library
// reads them.
inline Face ExpectedShippedFace(int base, int strip) {
    Face face;
    face.fill(0xFFFFFF);
    const QImage basePicture(QString::fromStdString((ExecutableFolder() / FacePictureName(base)).string()));
    const QImage stripPicture(QString::fromStdString((ExecutableFolder() / FacePictureName(strip)).string()));
    if (basePicture.width() < 127 || stripPicture.width() < 127) throw std::runtime_error("face pictures unreadable");
    for (int y = 0; y < 127; ++y) {
        for (int x = 0; x < 127; ++x) {
            const QImage& source = (x >= 41 && x <= 85) ? stripPicture : basePicture;
            At(face, x, y) = source.pixel(x, y) & 0xFFFFFF;
        }
    }
    return face;
}

}  // namespace kzmv::figure_test
