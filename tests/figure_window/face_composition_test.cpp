// The face composition: a base picture copied whole with the centre strip of another laid
// over it, on the composition surface (Image1) and in the face material's texture.
#include <fstream>

#include "figure/face_pictures.h"
#include "tests/figure_window/face_picture_files.h"
#include "tests/figure_window/figure_form_fixture.h"

namespace kzmv::figure_test {
namespace {

// Each test composes from its own pictures in a folder of its own.
class FaceCompositionTest : public FigureFormTest {
protected:
    TempFolder folder;
};

TEST_F(FaceCompositionTest, StartUpComposedShippedPicture5WithTheStripOfPicture1) {
    EXPECT_TRUE(SameFace(SurfaceOf(*form), ExpectedShippedFace(5, 1)));
    EXPECT_TRUE(SameFace(TextureOf(*form), ExpectedShippedFace(5, 1)));
    // Picture 5 and picture 1 differ inside the strip, so the strip was laid over.
    EXPECT_FALSE(SameFace(ExpectedShippedFace(5, 1), ExpectedShippedFace(5, 5)));
}

// Pictures drawn without a window compose the face without the image controls; the texture must
// be the window's to the byte, test pictures and shipped ones alike.
TEST_F(FaceCompositionTest, TheWindowlessCompositionGivesTheWindowsTextureBytes) {
    const auto windowTexture = [this] {
        return form->MaterialLibrary1->FindMaterialByName(FaceMaterialName)->Material.Texture.Image();
    };
    const TTextureImage startUp = windowTexture();
    const TTextureImage windowless = ComposeFacePicture(ExecutableFolder().string() + "/", 5, 1);
    EXPECT_EQ(windowless.Width, startUp.Width);
    EXPECT_EQ(windowless.Height, startUp.Height);
    EXPECT_EQ(windowless.Rgba, startUp.Rgba);

    WriteTestFacePictures(folder.Path(), {1, 2, 3, 4, 5});
    CurrentFolder inside(folder.Path());
    for (const auto& [base, strip] : {std::pair{1, 4}, {3, 3}, {5, 2}}) {
        SCOPED_TRACE(std::to_string(base) + " with the strip of " + std::to_string(strip));
        form->ComposeFace(base, strip);
        EXPECT_EQ(ComposeFacePicture("", base, strip).Rgba, windowTexture().Rgba);
    }
}

struct CompositionCase {
    const char* name;
    int base;
    int strip;
};

const CompositionCase CompositionCases[] = {
    {"base 5, strip 1", 5, 1},
    {"base 2, strip 2", 2, 2},
    {"base 1, strip 4", 1, 4},
};

TEST_F(FaceCompositionTest, ComposesBaseAndCentreStripWithAWhiteEdge) {
    WriteTestFacePictures(folder.Path(), {1, 2, 3, 4, 5});
    CurrentFolder inside(folder.Path());
    for (const CompositionCase& c : CompositionCases) {
        SCOPED_TRACE(c.name);
        form->ComposeFace(c.base, c.strip);
        const Face expected = ExpectedTestFace(c.base, c.strip);
        EXPECT_TRUE(SameFace(SurfaceOf(*form), expected));
        EXPECT_TRUE(SameFace(TextureOf(*form), expected));
    }
}

TEST_F(FaceCompositionTest, Picture2WithItsOwnStripEqualsPicture2) {
    WriteTestFacePictures(folder.Path(), {2});
    CurrentFolder inside(folder.Path());
    form->ComposeFace(2, 2);
    Face texture = TextureOf(*form);
    int differing = 0;
    for (int y = 0; y < 127; ++y) {
        for (int x = 0; x < 127; ++x) differing += At(texture, x, y) != TestPicturePixel(2, x, y);
    }
    EXPECT_EQ(differing, 0);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(At(texture, 127, i), 0xFFFFFFu) << "column 127, row " << i;
        EXPECT_EQ(At(texture, i, 127), 0xFFFFFFu) << "row 127, column " << i;
    }
}

TEST_F(FaceCompositionTest, ReadsThePicturesAfreshEveryTime) {
    WriteTestFacePictures(folder.Path(), {2});
    CurrentFolder inside(folder.Path());
    form->ComposeFace(2, 2);
    // Picture 4 under the name of picture 2: the next call shows it, nothing is cached.
    fs::remove(folder.Path() / FacePictureName(2));
    WriteTestFacePictures(folder.Path(), {4});
    fs::rename(folder.Path() / FacePictureName(4), folder.Path() / FacePictureName(2));
    form->ComposeFace(2, 2);
    EXPECT_TRUE(SameFace(TextureOf(*form), ExpectedTestFace(4, 4)));
}

struct OutOfRangeCase {
    const char* name;
    int base;
    int strip;
};

const OutOfRangeCase OutOfRangeCases[] = {
    {"base 0", 0, 1}, {"strip 6", 5, 6}, {"base 6", 6, 2}, {"strip 0", 3, 0}, {"both -1", -1, -1},
};

TEST_F(FaceCompositionTest, IndicesOutsideOneToFiveReadNothing) {
    const Face surface = SurfaceOf(*form);
    const Face texture = TextureOf(*form);
    CurrentFolder inside(folder.Path());  // no face files at all: any read would fail
    for (const OutOfRangeCase& c : OutOfRangeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(form->ComposeFace(c.base, c.strip));
        EXPECT_TRUE(SameFace(SurfaceOf(*form), surface));
        EXPECT_TRUE(SameFace(TextureOf(*form), texture));
    }
}

// Failures reach the user through the motor message that asked for the face; the texture
// stays as it was.
struct FailureCase {
    const char* name;
    const char* brokenFile;  // absent, or holding no bitmap
    bool notABitmap;
    int motor;
    int setting;
    int surfaceBase;   // what Image1 holds afterwards: this picture ...
    int surfaceStrip;  // ... with this one's strip
    int baseIndex;
    int stripIndex;
};

const FailureCase FailureCases[] = {
    // Strip 2 fails after the base was copied: Image1 holds picture 5 whole.
    {"strip file missing", "bami103_2.bmp", false, 25, 144, 5, 5, 5, 2},
    // Base 4 fails first: Image1 keeps the start-up face.
    {"base file missing", "bami103_4.bmp", false, 24, 144, 5, 1, 4, 1},
    {"strip file not a bitmap", "bami103_2.bmp", true, 25, 144, 5, 5, 5, 2},
};

TEST_F(FaceCompositionTest, APictureThatCannotBeReadLeavesTheTexture) {
    for (const FailureCase& c : FailureCases) {
        SCOPED_TRACE(c.name);
        TempFolder caseFolder;
        WriteTestFacePictures(caseFolder.Path(), {1, 2, 3, 4, 5});
        CurrentFolder inside(caseFolder.Path());
        form->DispatchMessage(MotorCommandMessage, 24, 127);
        form->DispatchMessage(MotorCommandMessage, 25, 127);
        form->ComposeFace(5, 1);
        const Face texture = TextureOf(*form);

        const std::string path = (caseFolder.Path() / c.brokenFile).string();
        fs::remove(path);
        if (c.notABitmap) std::ofstream(path) << "not a picture";
        Reports().clear();

        form->DispatchMessage(MotorCommandMessage, c.motor, c.setting);
        const std::vector<std::string> expected{c.notABitmap
                                                    ? std::string("Bitmap image is not valid")
                                                    : "Cannot open file \"" + path + "\". No such file or directory"};
        EXPECT_EQ(Reports(), expected);
        EXPECT_EQ(form->FaceBaseIndex, c.baseIndex);
        EXPECT_EQ(form->FaceStripIndex, c.stripIndex);
        EXPECT_TRUE(SameFace(TextureOf(*form), texture));
        EXPECT_TRUE(SameFace(SurfaceOf(*form), ExpectedTestFace(c.surfaceBase, c.surfaceStrip)));
    }
}

}  // namespace
}  // namespace kzmv::figure_test
