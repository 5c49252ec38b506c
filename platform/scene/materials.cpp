/*
 * Builds OpenGL textures from material pictures and applies materials around drawing. Apply sets
 * face colours through the state cache, reads a pending picture file once, has PrepareHandle
 * upload the picture when it is new or changed, then binds it and enables 2D texturing. UnApply
 * disables texturing only if Apply enabled it. TLibMaterials owns the materials and gives each a
 * pointer to the library, which reads their picture files.
 */
#include "platform/scene/materials.h"

// GL_GENERATE_MIPMAP is past 1.1: Windows' gl.h stops at 1.1.
#include <GL/glext.h>

#include <bit>

#include "core/exceptions.h"
#include "platform/scene/mipmap_levels.h"
#include "platform/scene/render_context.h"

namespace kzmv {

// ---- TTexture ---------------------------------------------------------------------------

void TTexture::SetImage(TTextureImage image) {
    image_ = std::move(image);
    imageChanged_ = true;
}

GLuint TTexture::PrepareHandle() {
    // Reuse needs both a built texture and no newer picture; otherwise the picture is uploaded
    // again, or for an empty picture any old texture is deleted.
    if (handle_ != 0 && !imageChanged_) return handle_;
    imageChanged_ = false;
    if (image_.Empty()) {
        ReleaseHandle();
        return 0;
    }
    // A changed picture goes into the texture it replaces, under the same name.
    if (handle_ == 0) glGenTextures(1, &handle_);
    glBindTexture(GL_TEXTURE_2D, handle_);
    const bool mipmaps = MinFilter == TMinFilter::miLinearMipmapLinear;
    const GLint minFilter = MinFilter == TMinFilter::miNearest ? GL_NEAREST
                            : mipmaps                          ? GL_LINEAR_MIPMAP_LINEAR
                                                               : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, MagFilter == TMagFilter::maNearest ? GL_NEAREST : GL_LINEAR);
    // The smaller levels of power-of-two pictures (all of the figure's) are made here, the same
    // texels llvmpipe makes: its own generation took 85 ms at its first use, a quarter of the
    // window's start. Other sizes leave it to the driver (OpenGL 1.4).
    const bool ownLevels = mipmaps && std::has_single_bit(static_cast<unsigned>(image_.Width)) &&
                           std::has_single_bit(static_cast<unsigned>(image_.Height));
    // Driver generation is off whenever the levels are uploaded here, so nothing overwrites them.
    // A 300x200 picture with the mipmapped filter leaves generation to the driver; a 256x64 one
    // gets 128x32, 64x16 and so on down to 1x1.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, mipmaps && !ownLevels ? GL_TRUE : GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image_.Width, image_.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image_.Rgba.data());
    if (ownLevels) {
        TTextureImage level = HalvedLevel(image_);
        for (GLint index = 1;; ++index) {
            glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, level.Width, level.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.Rgba.data());
            // The chain ends once the 1x1 level is uploaded; since a side of 1 stays 1, a 4x1
            // picture gives 2x1, then 1x1.
            if (level.Width == 1 && level.Height == 1) break;
            level = HalvedLevel(level);
        }
    }
    return handle_;
}

void TTexture::ReleaseHandle() {
    if (handle_ == 0) return;
    glDeleteTextures(1, &handle_);
    handle_ = 0;
    imageChanged_ = false;
}

// ---- TLibMaterial -----------------------------------------------------------------------

namespace {

GLint TextureEnvironmentMode(TTextureMode mode) {
    switch (mode) {
        case TTextureMode::tmDecal: return GL_DECAL;
        case TTextureMode::tmModulate: return GL_MODULATE;
        case TTextureMode::tmBlend: return GL_BLEND;
        case TTextureMode::tmReplace: return GL_REPLACE;
    }
    // Reached only with a value outside the four enumerators.
    throw EAssertionFailed("Assertion failure");
}

}  // namespace

void TLibMaterial::Apply(TRenderContextInfo& rci) {
    Assert(rci.GLStates != nullptr);
    TGLStateCache& states = *rci.GLStates;
    states.SetMaterialColors(Material.FrontProperties);
    // The file is read before the handle is prepared, so that the first build already has its
    // picture.
    if (!Material.Texture.Disabled) ReadPendingPicture();
    const GLuint handle = Material.Texture.Disabled ? 0 : Material.Texture.PrepareHandle();
    // Remembered so that UnApply disables texturing only after an Apply that enabled it.
    textureApplied_ = handle != 0;
    if (!textureApplied_) return;
    glBindTexture(GL_TEXTURE_2D, handle);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, TextureEnvironmentMode(Material.Texture.TextureMode));
    states.Enable(GL_TEXTURE_2D);
}

bool TLibMaterial::UnApply(TRenderContextInfo& rci) {
    Assert(rci.GLStates != nullptr);
    if (textureApplied_) rci.GLStates->Disable(GL_TEXTURE_2D);
    textureApplied_ = false;
    return false;
}

void TLibMaterial::PrepareBuildList() {
    if (Material.Texture.Disabled) return;
    ReadPendingPicture();
    Material.Texture.PrepareHandle();
}

void TLibMaterial::ReadPendingPicture() {
    TTexture& texture = Material.Texture;
    // Only file-based textures with a file name are read, and only once per material, even when
    // the read fails.
    if (pictureFileRead_ || texture.ImageClassName != "TPicFileImage" || texture.PictureFileName.empty()) return;
    pictureFileRead_ = true;
    // This runs while drawing: a picture that cannot be read leaves the texture empty, and
    // the faces are drawn with the material's colours alone instead of failing every frame.
    try {
        // A material outside any library has no reader and gets an empty picture.
        texture.SetImage(owner_ != nullptr ? owner_->ReadTexturePicture(texture.PictureFileName) : TTextureImage{});
    } catch (const Exception&) {
        texture.SetImage({});
    }
}

// ---- TLibMaterials ----------------------------------------------------------------------

TLibMaterial& TLibMaterials::Add(const std::string& name) { return Add(std::make_unique<TLibMaterial>(), name); }

TLibMaterial& TLibMaterials::Add(std::unique_ptr<TLibMaterial> material, const std::string& name) {
    // A material joins one library only; adding it to a second one fails the assertion.
    Assert(material != nullptr && material->owner_ == nullptr);
    material->name_ = FreeName(name);
    material->owner_ = &owner_;
    items_.push_back(std::move(material));
    return *items_.back();
}

TLibMaterial* TLibMaterials::FindMaterialByName(const std::string& name) const {
    for (const auto& material : items_)
        if (material->name_ == name) return material.get();
    return nullptr;
}

std::string TLibMaterials::FreeName(const std::string& name) const {
    if (FindMaterialByName(name) == nullptr) return name;
    // Numbers are tried in order: with "Wood" and "Wood1" taken, "Wood" becomes "Wood2". Names
    // compare with case, so "wood" is free beside "Wood".
    for (int number = 1;; ++number) {
        std::string candidate = name + std::to_string(number);
        if (FindMaterialByName(candidate) == nullptr) return candidate;
    }
}

// ---- TMaterialLibrary -------------------------------------------------------------------

void TMaterialLibrary::ReleaseGraphicsHandles() {
    for (int i = 0; i < Materials.Count(); ++i) Materials[i].Material.Texture.ReleaseHandle();
}

}  // namespace kzmv
