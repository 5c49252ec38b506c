/*
 * Ties the native mesh format to the model-format registry: reading and writing hand the stream
 * straight to the owning mesh's object-list archive.
 */
#include "meshes/native_mesh_file.h"

#include "meshes/base_mesh.h"

namespace kzmv {

void TNativeMeshVectorFile::ReadFromStream(TStream& stream) { Owner().MeshObjects().LoadFromStream(stream); }

void TNativeMeshVectorFile::WriteToStream(TStream& stream) { Owner().MeshObjects().SaveToStream(stream); }

void RegisterNativeMeshFormat() {
    RegisterModelFormat("nmesh", "Native Mesh", VectorFileClassOf<TNativeMeshVectorFile>());
}

}  // namespace kzmv
