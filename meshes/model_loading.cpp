// Loading, appending and saving model data through the model-format registry.
#include "meshes/base_mesh.h"
#include "meshes/vector_files.h"

namespace kzmv {

namespace {

// Holds the scene's updates while a model is read, and releases them however the read ends.
class TSceneUpdateHold {
public:
    explicit TSceneUpdateHold(TScene* scene) : scene_(scene) {
        if (scene_ != nullptr) scene_->BeginUpdate();
    }
    ~TSceneUpdateHold() {
        if (scene_ != nullptr) scene_->EndUpdate();
    }
    TSceneUpdateHold(const TSceneUpdateHold&) = delete;
    TSceneUpdateHold& operator=(const TSceneUpdateHold&) = delete;

private:
    TScene* scene_;
};

}  // namespace

// The reader of the file name's format reads the stream into this mesh, with the scene's
// updates held; the reader is released however the read ends.
void TBaseMesh::ReadModel(const std::string& fileName, TStream& stream) {
    const TVectorFileClass format = FormatClassForFileName(fileName);
    std::unique_ptr<TVectorFile> reader = format.Create(*this);
    reader->SourceName = fileName;
    ConfigureReader(*reader);
    TSceneUpdateHold hold(Scene());
    reader->ReadFromStream(stream);
}

void TBaseMesh::LoadModelFromStream(const std::string& fileName, TStream& stream) {
    if (fileName.empty()) return;
    MeshObjects().Clear();  // unbinds the materials, then destroys the objects
    Skeleton().ClearSkeleton();
    ReadModel(fileName, stream);
    ApplyAutoCentering();
    ModelDataChanged();
}

void TBaseMesh::AppendModelFromStream(const std::string& fileName, TStream& stream) {
    if (fileName.empty()) return;
    ReadModel(fileName, stream);
    ModelDataChanged();
}

void TBaseMesh::SaveModelToStream(const std::string& fileName, TStream& stream) {
    if (fileName.empty()) return;
    const TVectorFileClass format = FormatClassForFileName(fileName);
    std::unique_ptr<TVectorFile> writer = format.Create(*this);
    writer->SourceName = fileName;
    ConfigureReader(*writer);
    writer->WriteToStream(stream);
}

void TBaseMesh::LoadModelFromFile(const std::string& fileName) {
    if (fileName.empty()) return;
    const std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, TFileMode::fmOpenRead);
    LoadModelFromStream(fileName, *stream);
}

void TBaseMesh::AppendModelFromFile(const std::string& fileName) {
    if (fileName.empty()) return;
    const std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, TFileMode::fmOpenRead);
    AppendModelFromStream(fileName, *stream);
}

void TBaseMesh::SaveModelToFile(const std::string& fileName) {
    if (fileName.empty()) return;
    const std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, TFileMode::fmCreate);
    SaveModelToStream(fileName, *stream);
}

}  // namespace kzmv
