#pragma once
// Saves whether some capabilities are enabled and brings them back through the state cache,
// so the cache stays right. Used instead of glPushAttrib(GL_ENABLE_BIT) around drawing that
// also pushes other attribute groups: Mesa 22.3 (llvmpipe) does not restore the outer group
// of nested glPushAttrib calls.
#include <GL/gl.h>

#include <array>
#include <cstddef>

#include "platform/scene/gl_state_cache.h"

namespace kzmv {

template <std::size_t N>
class TSavedEnables {
public:
    TSavedEnables(TGLStateCache& states, const std::array<GLenum, N>& capabilities)
        : states_(states), capabilities_(capabilities) {
        for (std::size_t i = 0; i < N; ++i) enabled_[i] = glIsEnabled(capabilities_[i]) == GL_TRUE;
    }
    ~TSavedEnables() {
        for (std::size_t i = 0; i < N; ++i) states_.SetEnabled(capabilities_[i], enabled_[i]);
    }
    TSavedEnables(const TSavedEnables&) = delete;
    TSavedEnables& operator=(const TSavedEnables&) = delete;

private:
    TGLStateCache& states_;
    std::array<GLenum, N> capabilities_;
    std::array<bool, N> enabled_{};
};

}  // namespace kzmv
