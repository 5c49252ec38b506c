// Reading SMD text: the whole text parsed first (smd_parser.cpp), then built into the owner
// (smd_builder.cpp), texture files read as the face groups that name them are built.
#include <exception>

#include "meshes/base_mesh.h"
#include "model_files/smd_model_data.h"
#include "model_files/smd_text.h"
#include "model_files/smd_vector_file.h"

namespace kzmv {

void TSMDVectorFile::ReadFromStream(TStream& stream) {
    const TSmdText text(stream);
    TBaseMesh& owner = Owner();
    const TSkeleton& skeleton = owner.Skeleton();
    const TSmdOwnerFacts facts{skeleton.RootBoneList.Count() > 0, skeleton.RootBoneList.CountBones(),
                               skeleton.StoredFrames.Count()};
    TSmdModelData data;
    std::exception_ptr fault;
    try {
        ParseSmdText(text.View(), SourceName, facts, data);
    } catch (const Exception&) {
        fault = std::current_exception();
    }
    // What was read before a fault is built, as far as the building goes; then the fault.
    BuildSmdModel(data, SourceName, owner);
    if (fault) std::rethrow_exception(fault);
}

}  // namespace kzmv
