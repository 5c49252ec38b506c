// Reads the installed figure, turns the right shoulder (motor 2) and then the right upper arm
// (motor 1), and checks after each command that vertices moved. Exit 0 when they did.
#include <cstdio>
#include <vector>

#include "figure/motor_channel/motor_channel.h"
#include "meshes/actor.h"
#include "model_files/model_formats.h"

namespace {

// Adapts the loaded actor to the motor handler's targets. Only Skeleton is backed by the actor.
// Position and face composition calls are accepted and do nothing. The two face indices live in
// fields that the handler reads and writes through the returned references.
class ActorTargets : public kzmv::TMotorTargets {
public:
    explicit ActorTargets(kzmv::TActor& actor) : actor_(actor) {}
    kzmv::TSkeleton* Skeleton() override { return &actor_.Skeleton(); }
    void SetActorPosition(int, float) override {}
    std::int32_t& FaceBaseIndex() override { return faceBase_; }
    std::int32_t& FaceStripIndex() override { return faceStrip_; }
    void ComposeFace(std::int32_t, std::int32_t) override {}

private:
    kzmv::TActor& actor_;
    std::int32_t faceBase_ = 5;
    std::int32_t faceStrip_ = 1;
};

// Copies the first mesh object's vertex positions, so that the snapshot stays fixed while later
// commands move the mesh.
std::vector<kzmv::TXyz> Positions(const kzmv::TActor& actor) {
    const kzmv::TAffineVectorList& positions = actor.MeshObjects()[0].VertexPositions;
    return {positions.begin(), positions.end()};
}

// Counts the vertices whose position changed in any coordinate, comparing exact float values. Both
// snapshots come from the same mesh, so they have equal sizes.
int CountMoved(const std::vector<kzmv::TXyz>& before, const std::vector<kzmv::TXyz>& after) {
    int moved = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i].x != after[i].x || before[i].y != after[i].y || before[i].z != after[i].z) ++moved;
    return moved;
}

}  // namespace

int main() {
    kzmv::RegisterModelFileFormats();
    kzmv::TActor actor;
    actor.LoadModelFromFile(FIGURE_MODEL);
    ActorTargets targets(actor);

    // Each command is measured against the snapshot taken just before it, so the arm count shows
    // only what motor 1 moved.
    const auto start = Positions(actor);
    kzmv::HandleMotorCommand(2, 200, targets);
    const auto afterShoulder = Positions(actor);
    kzmv::HandleMotorCommand(1, 40, targets);
    const auto afterArm = Positions(actor);

    const int shoulder = CountMoved(start, afterShoulder);
    const int arm = CountMoved(afterShoulder, afterArm);
    std::printf("%zu vertices; motor 2 moved %d, motor 1 moved %d\n", start.size(), shoulder, arm);
    // Success needs a mesh of more than 1000 vertices, at least one vertex moved by each command,
    // and motor 1 leaving some vertices in place; for example, 1500 vertices with 300 and 120
    // moved gives exit 0.
    return start.size() > 1000 && shoulder > 0 && arm > 0 && arm < static_cast<int>(start.size()) ? 0 : 1;
}
