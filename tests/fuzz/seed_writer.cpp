// fuzz_seed_writer TESTS_FUZZ_FOLDER: writes the seed corpora the fuzz targets start from
// (corpus/<target>/, made from the figure and small texts) and the regression inputs, one per
// fault found (regressions/<target>/), whose bytes are spelled out here. The files are
// committed; rerun this after a change of an archive's layout.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/vector_lists.h"
#include "meshes/face_groups.h"
#include "meshes/native_mesh_file.h"
#include "meshes/skeleton_mesh_object.h"
#include "skeleton/skeleton.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kzmv;
namespace fs = std::filesystem;

fs::path root;

void Write(const std::string& relativePath, const std::string& bytes) {
    const fs::path path = root / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

template <class F>
std::string Archive(F&& store) {
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    store(writer);
    return stream.AsString();
}

std::string Saved(const TPersistentObject& object) {
    TMemoryStream stream;
    object.SaveToStream(stream);
    return stream.AsString();
}

// The figure's node list and skeleton section, then its first `triangles` triangles.
std::string FigureHead(int triangles) {
    const std::string text = fuzz::SourceFile("resources/belmori.smd");
    std::size_t at = text.find("triangles\r\n");
    at += std::strlen("triangles\r\n");
    for (int line = 0; line < 4 * triangles; ++line) at = text.find('\n', at) + 1;
    return text.substr(0, at) + "end\r\n";
}

// Two bones; corners with links (field 9 onwards) bind vertices to both.
const char* const LinkedModel =
    "version 1\nnodes\n0 \"a\" -1\n1 \"b\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n1 1 0 0 0 0 1.5\nend\n"
    "triangles\nskin.bmp\n"
    "0 0 0 0 0 0 1 0 0 2 0 0.25 1 0.75\n"
    "0 1 0 0 0 0 1 1 0 1 1 1.0\n"
    "1 0 1 0 0 0 1 0 1\n"
    "end\n";

void WriteSeeds() {
    TActor& figure = fuzz::Figure();

    Write("corpus/smd_reader/walkhm.smd", fuzz::SourceFile("resources/walkhm.smd"));
    Write("corpus/smd_reader/tiny.smd", fuzz::SourceFile("tests/platform/data/tiny.smd"));
    Write("corpus/smd_reader/figure_head.smd", FigureHead(12));
    Write("corpus/smd_reader/linked.smd", LinkedModel);

    Write("corpus/bitmap_pictures/bami106.bmp", fuzz::SourceFile("data/bami106.bmp"));
    Write("corpus/bitmap_pictures/bami102.bmp", fuzz::SourceFile("data/bami102.bmp"));
    Write("corpus/bitmap_pictures/bami103_1.bmp", fuzz::SourceFile("data/bami103_1.bmp"));

    TSkeleton skeleton;
    skeleton.CopyFrom(figure.Skeleton());
    Write("corpus/skeleton_archive/figure.skeleton", Saved(skeleton));
    TSkeletonCollider& collider = skeleton.ColliderList.AddCollider();
    collider.ColliderBone = skeleton.LookupBone(19);
    collider.ColliderLocalMatrix.m[3][1] = 2;
    Write("corpus/skeleton_archive/figure_with_collider.skeleton", Saved(skeleton));

    Write("corpus/frame_archive/figure_frame_0.frame", Saved(*figure.Skeleton().StoredFrames.FrameAt(0)));
    TSkeletonFrame quaternions;
    quaternions.Name = "turned";
    quaternions.RotationKind = TFrameRotationKind::frkQuaternion;
    for (int i = 0; i < 3; ++i) {
        quaternions.PositionList.AppendXyz(float(i), 1, 2);
        quaternions.OrientationList.Append({0.5f, 0.5f, 0.5f, 0.5f});
    }
    Write("corpus/frame_archive/quaternions.frame", Saved(quaternions));

    // Small models read from text: their mesh objects make the mesh seeds.
    TActor head, linked;
    const std::string headSource = FigureHead(12);
    TReadOnlyMemoryStream headStream(std::as_bytes(std::span(headSource)));
    head.LoadModelFromStream("head.smd", headStream);
    const std::string linkedSource = LinkedModel;
    TReadOnlyMemoryStream linkedStream(std::as_bytes(std::span(linkedSource)));
    linked.LoadModelFromStream("linked.smd", linkedStream);
    Write("corpus/skinned_mesh_archive/figure_head.mesh", Saved(head.MeshObjects()[0]));
    Write("corpus/skinned_mesh_archive/linked.mesh", Saved(linked.MeshObjects()[0]));

    RegisterNativeMeshFormat();
    for (TActor* actor : {&head, &linked}) {
        TMemoryStream stream;
        actor->SaveModelToStream("seed.nmesh", stream);
        Write(std::string("corpus/native_mesh_file/") + (actor == &head ? "figure_head" : "linked") + ".nmesh",
              stream.AsString());
    }

    TPersistentObjectList list;
    list.Append(DuplicateOf(*figure.Skeleton().RootBoneList.BoneAt(0)));
    list.Append(DuplicateOf(quaternions));
    auto positions = std::make_unique<TAffineVectorList>();
    positions->AppendXyz(1, 2, 3);
    list.Append(std::move(positions));
    auto indices = std::make_unique<TIntegerList>();
    indices->Append(7);
    list.Append(std::move(indices));
    auto meshes = std::make_unique<TMeshObjectList>();
    TMeshObject& mesh = meshes->Add<TMeshObject>();
    mesh.VertexPositions.AppendXyz(0, 1, 2);
    mesh.VertexNormals.AppendXyz(0, 0, 1);
    mesh.FaceGroupList.Add<TFGVertexNormalTexIndexList>().GroupMaterialName = "skin.bmp";
    list.Append(std::move(meshes));
    Write("corpus/object_list_archive/mixed.list", Saved(list));

    // Motor pairs: every motor at 200, the face motors, then motors and settings out of range.
    std::string pairs;
    const auto pair = [&pairs](std::int32_t motor, std::int32_t setting) {
        pairs.append(reinterpret_cast<const char*>(&motor), 4);
        pairs.append(reinterpret_cast<const char*>(&setting), 4);
    };
    for (int motor = 0; motor < 26; ++motor) pair(motor, 200);
    Write("corpus/motor_channel/every_motor.pairs", pairs);
    pairs.clear();
    pair(24, 0);
    pair(25, 255);
    pair(24, 127);
    pair(-1, 5);
    pair(26, 0);
    pair(2, 1'000'000);
    pair(0x7fffffff, -0x7fffffff - 1);
    Write("corpus/motor_channel/faces_and_out_of_range.pairs", pairs);

    for (const char* motion : {"wave", "nod", "step"})
        Write(std::string("corpus/motion_file/") + motion + ".motion",
              fuzz::SourceFile(std::string("motions/") + motion + ".motion"));
    Write("corpus/motion_file/rate_loop_and_holds.motion",
          "rate 1000\nloop 3\n0 1 0 2 255\n100\n250 1 255 0x10 7\n251 1 254 # a comment\n");

    Write("corpus/command_text/lines.txt",
          "2 200 # note\n0x10 127\n\n  2 200 11 0\r\n-1 5 26 300\n# 3 not set\n+7 -0x7fffffff");
    Write("corpus/command_text/faults.txt", "1 1\n2 x\n3\n");

    Write("corpus/bridge_session/commands.txt", "2 200 11 0\n# a comment\n\n0x10 127 26 5\n2 x\nget\nsync\n9 9");
    Write("corpus/bridge_session/play.txt",
          "play speed 2\nrate 10\n0 1 0\n400 1 40\nend\n5 5\nplay loop forever\n0 2 0\n100 2 9\nend\n");
    Write("corpus/bridge_session/faulty_play.txt", "play loop 0\n0 1 0\nend\nplay fast\nend\nplay\n0 26 1\nend\n");
}

// An archive value as the writer lays it down.
std::string Integer(std::int32_t value) {
    return Archive([&](TBinaryWriter& w) { w.WriteInteger(value); });
}
std::string Text(const std::string& value) {
    return Archive([&](TBinaryWriter& w) { w.WriteString(value); });
}

void WriteRegressions() {
    constexpr std::int32_t Largest = 0x7fffffff;
    // Fault: archive counts were trusted. A typed list claiming 2^31 - 1 items made the reader
    // reserve and zero-fill them (24 GB and more) before it found the stream short.
    const std::string hugeList = Integer(0) + Integer(Largest) + Integer(12);
    Write("regressions/native_mesh_file/list_count_beyond_bytes.nmesh",
          Integer(0) + "\x05" + Text("TMeshObject") + Integer(1) + Text("") + hugeList);
    Write("regressions/object_list_archive/list_count_beyond_bytes.list",
          Integer(0) + "\x05" + Text("TAffineVectorList") + hugeList + Integer(0) + "\x06");
    Write("regressions/frame_archive/position_count_beyond_bytes.frame", Integer(1) + Text("f") + hugeList);
    {
        TSkeletonMeshObject empty;
        std::string mesh = Saved(empty);
        mesh.resize(mesh.size() - 3 * 5);  // the table's version and two counts, 5 bytes each
        Write("regressions/skinned_mesh_archive/weight_rows_beyond_bytes.mesh",
              mesh + Integer(0) + Integer(Largest) + Integer(4));
    }
    // Fault: a huge NodeId sized the bone lookup table (16 GB for 2,000,000,000) when the pose
    // was first applied, or when a collider found its bone.
    Write("regressions/smd_reader/node_id_two_thousand_million.smd",
          "version 1\nnodes\n2000000000 \"a\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n"
          "null.bmp\n2000000000 0 0 0 0 0 1 0 0\n2000000000 1 0 0 0 0 1 0 0\n2000000000 0 1 0 0 0 1 0 0\nend\n");
    {
        TSkeleton skeleton;
        skeleton.RootBoneList.AddBone(2'000'000'000, "far");
        skeleton.StoredFrames.AddFrame();
        skeleton.ColliderList.AddCollider();
        std::string archive = Saved(skeleton);
        // The collider's NodeId (written as -1 for a collider without a bone) names the bone.
        const std::string none = Integer(-1);
        archive.replace(archive.rfind(none), none.size(), Integer(2'000'000'000));
        Write("regressions/skeleton_archive/collider_on_node_id_two_thousand_million.skeleton", archive);
    }
    // Fault: growth was quadratic. 10,000 top-level nodes and a frame padded to them.
    std::string flat = "version 1\nnodes\n";
    for (int i = 0; i < 10'000; ++i) flat += std::to_string(i) + " \"b\" -1\n";
    flat += "end\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\nnull.bmp\n";
    for (int k = 0; k < 3; ++k) flat += "0 " + std::to_string(k) + " 0 0 0 0 1 0 0\n";
    Write("regressions/smd_reader/ten_thousand_flat_nodes.smd", flat + "end\n");
    // Fault: damaged bitmaps were decoded. A face cut short after 1,000 bytes, and 137 bytes
    // whose header claims 32 x 196,833 pixels of 24 bits.
    Write("regressions/bitmap_pictures/face_cut_after_1000_bytes.bmp",
          fuzz::SourceFile("data/bami103_1.bmp").substr(0, 1000));
    std::string claim = fuzz::SourceFile("data/bami106.bmp").substr(0, 54);
    const std::int32_t width = 32, height = 196'833;
    std::memcpy(claim.data() + 18, &width, 4);
    std::memcpy(claim.data() + 22, &height, 4);
    Write("regressions/bitmap_pictures/header_claims_six_million_pixels.bmp",
          claim + fuzz::SourceFile("data/bami106.bmp").substr(54, 83));
    // Fault: the schedule visited every grid point between two changes. A day between two keys
    // one setting apart at rate 1000 (the target also plays it a thousand times slower), and a
    // key with no motor before a distant one.
    Write("regressions/motion_file/day_between_two_keys.motion", "rate 1000\n0 0 0\n86400000 0 1\n");
    Write("regressions/motion_file/empty_key_before_a_distant_one.motion", "rate 1000\n0\n86400000 0 1\n");
    Write("regressions/bridge_session/day_between_two_keys_at_the_slowest_speed.txt",
          "play speed 0.001\nrate 1000\n0 0 0\n86400000 0 1\nend\n1 1\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TESTS_FUZZ_FOLDER\n", argv[0]);
        return 2;
    }
    root = argv[1];
    try {
        WriteSeeds();
        WriteRegressions();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seed_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
