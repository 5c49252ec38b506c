#pragma once
// What the current OpenGL context offers beyond OpenGL 1.1, and the routing of texture
// coordinates that drawing code sends them through.
#include <GL/gl.h>

namespace kzmv {

// Read from the context that is current when Detect runs; all false without a context.
struct TGLCapabilities {
    // A second texture unit (OpenGL 1.3 or later): ActiveTexture and ClientActiveTexture are
    // set. They are looked up, not linked: Windows' OpenGL library exports 1.1 only.
    bool MultiTexturing = false;
    void (*ActiveTexture)(GLenum unit) = nullptr;
    void (*ClientActiveTexture)(GLenum unit) = nullptr;
    // GL_EXT_compiled_vertex_array: LockArrays and UnlockArrays are set.
    bool CompiledVertexArrays = false;
    void (*LockArrays)(GLint first, GLsizei count) = nullptr;
    void (*UnlockArrays)() = nullptr;

    static TGLCapabilities Detect();
};

// Every texture coordinate of texture unit 0 goes through here, so that the coordinates can
// be remapped in one place. The light-map state is on while a second texture unit carries
// light maps; materials must then leave texture unit 1 alone.
class TTexCoordRouting {
public:
    void TexCoord2f(float s, float t) { glTexCoord2f(s, t); }
    void TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
        glTexCoordPointer(size, type, stride, pointer);
    }
    void EnableTexCoordArray() { glEnableClientState(GL_TEXTURE_COORD_ARRAY); }
    void DisableTexCoordArray() { glDisableClientState(GL_TEXTURE_COORD_ARRAY); }

    bool LightmapState() const { return lightmapState_; }
    void SetLightmapState(bool on) { lightmapState_ = on; }

private:
    bool lightmapState_ = false;
};

}  // namespace kzmv
