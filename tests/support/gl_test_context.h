#pragma once
// An offscreen OpenGL compatibility context for tests: a 64 x 64 RGBA8 pbuffer with depth
// on the display named by DISPLAY, and a fresh context current for the lifetime of the
// object, with pixel and state read-back.
#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <string>

namespace kzmv::testing {

using TRgba = std::array<std::uint8_t, 4>;

class TGLTestContext {
public:
    static constexpr int Width = 64;
    static constexpr int Height = 64;

    // Throws std::runtime_error when no display or no suitable configuration is found.
    TGLTestContext();
    ~TGLTestContext();
    TGLTestContext(const TGLTestContext&) = delete;
    TGLTestContext& operator=(const TGLTestContext&) = delete;

    // The pixel at column x, row y (row 0 at the bottom) of the colour buffer.
    TRgba Pixel(int x, int y) const;
    // Clears colour and depth to the given colour.
    void Clear(float r, float g, float b, float a = 1.0f) const;

private:
    // The GLXContext, kept opaque so that users need not see the X headers.
    void* context_ = nullptr;
};

bool IsEnabled(GLenum capability);
GLint IntegerState(GLenum name);
// The first pending OpenGL error, or GL_NO_ERROR; clears it.
GLenum TakeGLError();
std::string ToString(const TRgba& pixel);

}  // namespace kzmv::testing
