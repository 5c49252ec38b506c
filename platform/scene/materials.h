#pragma once
// The material library: named materials with face colours and an optional 2D texture,
// applied around the drawing of what names them. Graphics handles are made in the context
// current when a material is first applied or prepared; release them with
// ReleaseGraphicsHandles while that context is current.
#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/pictures/picture_files.h"
#include "platform/scene/gl_state_cache.h"

namespace kzmv {

struct TRenderContextInfo;
class TMaterialLibrary;

enum class TMinFilter : std::uint8_t { miNearest, miLinear, miLinearMipmapLinear };
enum class TMagFilter : std::uint8_t { maNearest, maLinear };
// How the texture colour meets the face colour (the texture environment mode).
enum class TTextureMode : std::uint8_t { tmDecal, tmModulate, tmBlend, tmReplace };

class TTexture {
public:
    // A disabled texture is neither built nor bound.
    bool Disabled = true;
    TMinFilter MinFilter = TMinFilter::miLinearMipmapLinear;
    TMagFilter MagFilter = TMagFilter::maLinear;
    TTextureMode TextureMode = TTextureMode::tmModulate;
    // "TPersistentImage": the picture is held in memory (SetImage). "TPicFileImage": the
    // picture is read from PictureFileName when the texture is first built.
    std::string ImageClassName = "TPersistentImage";
    std::string PictureFileName;

    const TTextureImage& Image() const { return image_; }
    // The texture is uploaded again from the new picture the next time it is needed. No
    // OpenGL call happens here, so a picture may change while no context is current.
    void SetImage(TTextureImage image);

    // The textures built here are always 2D ones.
    GLenum Target() const { return GL_TEXTURE_2D; }
    // The OpenGL texture name, 0 while none is built.
    GLuint Handle() const { return handle_; }
    // Builds the OpenGL texture from the picture if it is not built yet or the picture has
    // changed since; 0 for an empty picture. Runs in the current context.
    GLuint PrepareHandle();
    void ReleaseHandle();

private:
    TTextureImage image_;
    GLuint handle_ = 0;
    bool imageChanged_ = false;  // the handle holds an older picture
};

struct TMaterial {
    TMaterialColors FrontProperties;
    TTexture Texture;
};

class TLibMaterial {
public:
    virtual ~TLibMaterial() = default;
    TLibMaterial() = default;
    TLibMaterial(const TLibMaterial&) = delete;
    TLibMaterial& operator=(const TLibMaterial&) = delete;

    TMaterial Material;

    const std::string& Name() const { return name_; }
    TMaterialLibrary* Owner() const { return owner_; }

    // Sets the face colours and, for an enabled texture with a picture, binds it in modulate
    // mode with 2D texturing on. Needs rci.GLStates.
    virtual void Apply(TRenderContextInfo& rci);
    // Withdraws what Apply switched on; true asks the caller to draw once more and withdraw
    // again (multi-pass). A plain material draws in one pass.
    virtual bool UnApply(TRenderContextInfo& rci);
    // Builds the graphics handles now, so that a cached drawing only binds them.
    virtual void PrepareBuildList();

private:
    friend class TLibMaterials;
    // Reads the picture of a "TPicFileImage" texture once, before it is first built.
    void ReadPendingPicture();

    std::string name_;
    TMaterialLibrary* owner_ = nullptr;
    bool textureApplied_ = false;
    bool pictureFileRead_ = false;
};

// The materials of one library, owned, with names unique within it.
class TLibMaterials {
public:
    explicit TLibMaterials(TMaterialLibrary& owner) : owner_(owner) {}

    int Count() const { return static_cast<int>(items_.size()); }
    // Unchecked.
    TLibMaterial& operator[](int index) const { return *items_[index]; }

    // Appends a material named `name`; a name already taken gets the first of 1, 2, 3, ...
    // appended that makes it free.
    TLibMaterial& Add(const std::string& name);
    TLibMaterial& Add(std::unique_ptr<TLibMaterial> material, const std::string& name);
    // The material whose name equals `name` exactly, letter case included, or nullptr.
    TLibMaterial* FindMaterialByName(const std::string& name) const;

private:
    std::string FreeName(const std::string& name) const;

    TMaterialLibrary& owner_;
    std::vector<std::unique_ptr<TLibMaterial>> items_;
};

class TMaterialLibrary : public TComponent {
public:
    // Called with the library and a texture file name before the file is looked for; it may
    // replace the name.
    using TTextureNeededEvent = std::function<void(TMaterialLibrary& sender, std::string& fileName)>;

    TLibMaterials Materials{*this};
    TTextureNeededEvent OnTextureNeeded;

    // Folders searched for texture files whose names are not rooted (core/file_names.h),
    // separated by ";". Blanks around each folder are trimmed, empty entries dropped, and a "/"
    // is added to a folder that ends with neither "/" nor "\".
    const std::string& TexturePaths() const { return texturePaths_; }
    void SetTexturePaths(const std::string& paths);
    const std::vector<std::string>& TextureFolders() const { return textureFolders_; }

    TLibMaterial* FindMaterialByName(const std::string& name) const { return Materials.FindMaterialByName(name); }
    // Deletes every material's graphics handles; run it while their context is current.
    void ReleaseGraphicsHandles();

    // Appends a material named `name` (made unique) with a linear, mipmapped, modulating
    // texture. With keepPicture the picture is read from fileName at once (none for an empty
    // name); a missing file raises ETexture "Could not open file: <fileName>" after the
    // material was appended, with its picture empty. Without keepPicture only the file name
    // is stored and read when the texture is first built.
    TLibMaterial& CreateTextureMaterial(const std::string& name, const std::string& fileName, bool keepPicture);
    // The picture of a texture file: the name passes OnTextureNeeded and TexturePaths, then
    // is read relative to the current folder. ETexture "Could not open file: <fileName>"
    // when no such file exists; the decoder's EInvalidGraphic when it cannot be read.
    TTextureImage ReadTexturePicture(const std::string& fileName);

private:
    std::string texturePaths_;
    std::vector<std::string> textureFolders_;
};

}  // namespace kzmv
