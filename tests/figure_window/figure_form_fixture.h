#pragma once
// One application per test program, a fixture that creates the figure window through the
// application as the program does, and helpers for folders and pictures.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "figure_window/form_kzmv507.h"
#include "model_files/model_formats.h"
#include "platform/executable_folder.h"
#include "platform/forms/application.h"
#include "skeleton/skeleton.h"

namespace kzmv::figure_test {

namespace fs = std::filesystem;

// Makes the application before the tests and records what it would show in message boxes.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        RegisterModelFileFormats();
        application = std::make_unique<TApplication>("kzmv507");
        application->SetExceptionReporter(
            [](const std::string&, const std::string& message) { reports.push_back(message); });
    }
    void TearDown() override { application.reset(); }

    static inline std::unique_ptr<TApplication> application;
    static inline std::vector<std::string> reports;
};

inline TApplication& App() { return *ApplicationEnvironment::application; }
inline std::vector<std::string>& Reports() { return ApplicationEnvironment::reports; }

// Runs the message loop until `done` holds or `seconds` have passed; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        App().ProcessMessages();
    }
    return true;
}

// The figure window with a count of the actor's frame-changed events, which start-up fires
// before a test can look: the wrapper is put in after the form's own handler is attached and
// before the application runs FormCreate.
class TCountingForm : public TFormKZMV507 {
public:
    TCountingForm() {
        auto formHandler = Actor1->OnFrameChanged;
        Actor1->OnFrameChanged = [this, formHandler](TActor& sender) {
            formHandler(sender);
            Label3AfterFrameChanges.push_back(Label3->Caption());
        };
    }
    std::vector<std::string> Label3AfterFrameChanges;
};

// A fresh window per test. The application keeps every form it made until the end of the
// program, so a finished test's form stops its clock and timer and is closed if shown.
class FigureFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reports().clear();
        form = &App().CreateForm<TCountingForm>();
        startupReports = Reports();
        Reports().clear();
    }
    void TearDown() override {
        form->Timer1->SetEnabled(false);
        form->Cadencer1->Enabled = false;
        if (form->Showing()) form->Close();
        App().ProcessMessages();
    }

    TSkeletonFrame& ActiveFrame() { return form->Actor1->Skeleton().ActiveFrame(); }
    TXyz Rotation(int bone) { return ActiveFrame().RotationList.ItemAt(bone); }
    // The button's click, dispatched as the control dispatches it: what the handler throws goes
    // to the application's reporter.
    void ClickButton1() { TApplication::Guard(form->Button1->OnClick); }

    TCountingForm* form = nullptr;
    std::vector<std::string> startupReports;
};

// A new empty folder, removed with everything in it at the end of the scope.
class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        for (;;) {
            const fs::path candidate = fs::temp_directory_path() / ("kzmv_figure_" + std::to_string(random()));
            if (fs::create_directory(candidate)) {
                path_ = fs::canonical(candidate);
                return;
            }
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Makes `folder` the current one for the scope, then goes back.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path previous_;
};

inline std::string FacePictureName(int index) { return "bami103_" + std::to_string(index) + ".bmp"; }

// A 128 x 128 face as 0xRRGGBB values, row by row from the top.
using Face = std::array<std::uint32_t, 128 * 128>;

inline std::uint32_t& At(Face& face, int x, int y) { return face[std::size_t(y) * 128 + std::size_t(x)]; }

// Face pictures made for the tests: every pixel of picture n tells n, x and y apart, so a copy
// from the wrong picture, column or row shows. The shipped pictures agree with each other at
// the strip's edges and could not tell.
inline std::uint32_t TestPicturePixel(int n, int x, int y) {
    return std::uint32_t(40 * n) << 16 | std::uint32_t(2 * x) << 8 | std::uint32_t(2 * y);
}

// What the composition of two test pictures holds: white, then x 0..126 of rows 0..126 from
// `base`, then x 41..85 of the same rows from `strip`.
inline Face ExpectedTestFace(int base, int strip) {
    Face face;
    face.fill(0xFFFFFF);
    for (int y = 0; y < 127; ++y) {
        for (int x = 0; x < 127; ++x) At(face, x, y) = TestPicturePixel(x >= 41 && x <= 85 ? strip : base, x, y);
    }
    return face;
}

// The composition surface (Image1) as a face.
inline Face SurfaceOf(const TFormKZMV507& form) {
    const TRgbPixels pixels = form.Image1->Picture().Pixels(TRowOrder::TopRowFirst);
    if (pixels.Width != 128 || pixels.Height != 128) throw std::runtime_error("composition surface not 128 x 128");
    Face face;
    for (std::size_t i = 0; i < face.size(); ++i) {
        face[i] = std::uint32_t(pixels.Bytes[3 * i]) << 16 | std::uint32_t(pixels.Bytes[3 * i + 1]) << 8 |
                  pixels.Bytes[3 * i + 2];
    }
    return face;
}

// The face material's texture picture as a face (the texture stores its bottom row first).
inline Face TextureOf(const TFormKZMV507& form) {
    const TLibMaterial* material = form.MaterialLibrary1->FindMaterialByName("bami103.bmp");
    if (material == nullptr) throw std::runtime_error("no face material");
    const TTextureImage& image = material->Material.Texture.Image();
    if (image.Width != 128 || image.Height != 128) throw std::runtime_error("face texture not 128 x 128");
    Face face;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const std::uint8_t* rgba = &image.Rgba[(std::size_t(127 - y) * 128 + std::size_t(x)) * 4];
            At(face, x, y) = std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 | rgba[2];
        }
    }
    return face;
}

// Compares two faces, naming the first differing pixel and how many differ.
inline ::testing::AssertionResult SameFace(const Face& actual, const Face& expected) {
    int differing = 0;
    int firstX = -1, firstY = -1;
    for (int i = 0; i < 128 * 128; ++i) {
        if (actual[std::size_t(i)] == expected[std::size_t(i)]) continue;
        if (differing++ == 0) {
            firstX = i % 128;
            firstY = i / 128;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof text, "%d pixels differ; first at (%d, %d): %06X, expected %06X", differing, firstX,
                  firstY, actual[std::size_t(firstY * 128 + firstX)], expected[std::size_t(firstY * 128 + firstX)]);
    return ::testing::AssertionFailure() << text;
}

}  // namespace kzmv::figure_test

// Registered once per test program (each includes this header from one file).
inline auto* const kzmvFigureApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new kzmv::figure_test::ApplicationEnvironment);
