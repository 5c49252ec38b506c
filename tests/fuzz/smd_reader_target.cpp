// The SMD reader: the input is read as a model into a fresh actor (then posed, which looks up
// every bone its vertices name), and appended as an animation to the actor holding the
// figure, which is then put back as it was.
#include "model_files/model_formats.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kzmv;

// Takes away what an append added to the figure: frames, animations and mesh objects.
void PutBack(TActor& figure, int frames, int animations, int meshObjects) {
    TSkeletonFrameList& stored = figure.Skeleton().StoredFrames;
    while (stored.Count() > frames) stored.Remove(stored.FrameAt(stored.Count() - 1));
    while (figure.Animations().Count() > animations) figure.Animations().Delete(figure.Animations().Count() - 1);
    TMeshObjectList& objects = figure.MeshObjects();
    while (objects.Count() > meshObjects) objects.RemoveObject(objects[objects.Count() - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TActor& figure = fuzz::Figure();
    {
        TActor actor;
        TReadOnlyMemoryStream stream = fuzz::InputStream(data, size);
        fuzz::Expect([&] {
            actor.LoadModelFromStream("input.smd", stream);
            actor.Skeleton().DeformMeshes(true);
        });
    }
    const int frames = figure.Skeleton().StoredFrames.Count();
    const int animations = figure.Animations().Count();
    const int meshObjects = figure.MeshObjects().Count();
    TReadOnlyMemoryStream stream = fuzz::InputStream(data, size);
    fuzz::Expect([&] { figure.AppendModelFromStream("input.smd", stream); });
    PutBack(figure, frames, animations, meshObjects);
    return 0;
}
