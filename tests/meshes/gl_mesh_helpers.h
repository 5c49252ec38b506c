#pragma once
// Drawing fixtures shared by the tests that render base meshes in a real offscreen context:
// identity matrices, so positions are clip coordinates; lighting off, so the current colour
// (white unless vertex colours say otherwise) is what lands in the pixels.
#include <GL/gl.h>

#include <array>

#include "meshes/base_mesh.h"
#include "platform/scene/gl_state_cache.h"
#include "platform/scene/render_context.h"
#include "tests/support/gl_test_context.h"

namespace kzmv::testing {

inline constexpr TRgba Black{0, 0, 0, 255};
inline constexpr TRgba White{255, 255, 255, 255};
inline constexpr TRgba Red{255, 0, 0, 255};

// Pixels probed: the middle of the left half, of the right half, and of the view.
inline constexpr std::array<int, 2> Left{16, 32};
inline constexpr std::array<int, 2> Right{48, 32};
inline constexpr std::array<int, 2> Middle{32, 32};

struct GLFixture {
    TGLTestContext context;
    TGLStateCache states;  // made while the context is current
    TRenderContextInfo rci;

    GLFixture() {
        rci.GLStates = &states;
        context.Clear(0, 0, 0);
    }
    TRgba At(const std::array<int, 2>& where) const { return context.Pixel(where[0], where[1]); }
};

// Two triangles covering x0..x1 by y -1..1 at depth z, counter-clockwise seen from the viewer.
inline TMeshObject& AddQuad(TBaseMesh& mesh, float x0, float x1, float z = 0) {
    auto& object = mesh.MeshObjects().Add<TMeshObject>();
    for (const auto& [x, y] : {std::array<float, 2>{x0, -1}, {x1, -1}, {x1, 1}, {x0, -1}, {x1, 1}, {x0, 1}})
        object.VertexPositions.AppendXyz(x, y, z);
    return object;
}

// Moves every corner of a quad made by AddQuad to x0..x1.
inline void MoveQuad(TMeshObject& quad, float x0, float x1) {
    for (int i = 0; i < quad.VertexPositions.Count(); ++i)
        quad.VertexPositions[i].x = (i == 1 || i == 2 || i == 4) ? x1 : x0;
}

}  // namespace kzmv::testing
