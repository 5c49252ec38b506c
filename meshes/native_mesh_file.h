#pragma once
// The platform's own mesh format: the archive of the mesh object list, both ways. Only mesh
// objects travel in it: no skeleton, no frames, no materials.
#include "meshes/vector_files.h"

namespace kzmv {

class TNativeMeshVectorFile : public TVectorFile {
public:
    static constexpr const char* StaticClassName = "TNativeMeshVectorFile";
    using TVectorFile::TVectorFile;

    const char* ClassName() const override { return StaticClassName; }
    TDataFileCapabilities Capabilities() const override { return dfcRead | dfcWrite; }
    void ReadFromStream(TStream& stream) override;
    void WriteToStream(TStream& stream) override;
};

// Registers "nmesh" ("Native Mesh") in the model-format registry.
void RegisterNativeMeshFormat();

}  // namespace kzmv
