/*
 * Registers the built-in formats once per process; the static initialiser runs only on the first
 * call, so repeated calls add no duplicates.
 */
#include "model_files/model_formats.h"

#include "meshes/native_mesh_file.h"
#include "model_files/smd_vector_file.h"

namespace kzmv {

void RegisterModelFileFormats() {
    static const bool registered = [] {
        RegisterNativeMeshFormat();
        RegisterModelFormat("smd", "Half-Life SMD files", VectorFileClassOf<TSMDVectorFile>());
        return true;
    }();
    (void)registered;
}

}  // namespace kzmv
