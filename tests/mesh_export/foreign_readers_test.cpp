// The rigged and animated glTF of kzmv507-render read by tools nobody here wrote: the Khronos
// glTF validator (run by Node.js from tests/mesh_export/gltf_validator/, installed by the install
// script with its lockfile) finds no error and no warning, and Assimp imports the skeleton, the
// skinned meshes and the motion's animation.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <nlohmann/json.hpp>
#include <set>

#include "model_files/model_formats.h"
#include "tests/mesh_export/export_test_support.h"
#include "tests/tools/kzmv507-render/render_test_support.h"

namespace kzmv::export_test {
namespace {

using render_test::RenderToolTest;

// Each export a user makes: a pose on the command line, and a shipped motion, in both forms.
struct TExport {
    // Given to the render tool ahead of the "--export" pair that Export appends, so a pose's
    // numbers or a motion's options come first.
    std::vector<std::string> Arguments;
    std::string File;
    // Empty for a pose export: the Assimp test then expects no animation at all, and otherwise
    // exactly one, with this name.
    std::string Animation;  // the animation it holds, or none
};

// Built once, as a function-local static, so both tests go through the same four exports in the
// same order.
const std::vector<TExport>& Exports() {
    static const std::vector<TExport> exports{
        {{"2", "230", "11", "40", "16", "137", "20", "90", "24", "60"}, "posed.gltf", ""},
        {{"2", "230", "11", "40", "16", "137", "20", "90", "24", "60"}, "posed.glb", ""},
        {{"--motion", std::string(KZMV_SOURCE_DIR) + "/motions/wave.motion"}, "wave.gltf", "wave"},
        {{"--motion", std::string(KZMV_SOURCE_DIR) + "/motions/step.motion", "--scale", "1.8"}, "step.glb", "step"},
    };
    return exports;
}

class ForeignReadersTest : public RenderToolTest {
protected:
    // Runs once before either test, so the model file formats are registered before a figure is
    // loaded.
    static void SetUpTestSuite() { RegisterModelFileFormats(); }

    void Export(const TExport& what) {
        std::vector<std::string> arguments = what.Arguments;
        arguments.insert(arguments.end(), {"--export", what.File});
        const auto run = Render(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    }
};

// For each export, the validator script runs under the Node program on the exported file; it must
// exit 0 and print a JSON report whose "errors" and "warnings" counts are both zero, with
// "messages" dumped when they are not.
TEST_F(ForeignReadersTest, KhronosValidatorFindsNoErrorOrWarning) {
    for (const TExport& what : Exports()) {
        SCOPED_TRACE(what.File);
        Export(what);
        testing::TChildRun run;
        run.Program = KZMV_NODE;
        run.Arguments = {std::string(KZMV_SOURCE_DIR) + "/tests/mesh_export/gltf_validator/validate.js",
                         File(what.File).string()};
        const auto validated = testing::RunChild(run);
        ASSERT_EQ(validated.ExitCode, 0) << validated.Errors;
        // nlohmann::json::parse throws if the script printed anything but JSON, and the exception
        // fails the test.
        const nlohmann::json report = nlohmann::json::parse(validated.Output);
        EXPECT_EQ(report["errors"], 0) << report["messages"].dump(1);
        EXPECT_EQ(report["warnings"], 0) << report["messages"].dump(1);
    }
}

// Depth first through the whole tree; a multiset, so a bone imported twice shows up as a count of
// two.
void CollectNodeNames(const aiNode& node, std::multiset<std::string>& names) {
    names.insert(node.mName.C_Str());
    for (unsigned i = 0; i < node.mNumChildren; ++i) CollectNodeNames(*node.mChildren[i], names);
}

// Depth-first search that returns the first node with this name, or nullptr when there is none.
const aiNode* FindNode(const aiNode& node, const std::string& name) {
    if (name == node.mName.C_Str()) return &node;
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        if (const aiNode* found = FindNode(*node.mChildren[i], name)) return found;
    return nullptr;
}

TEST_F(ForeignReadersTest, AssimpImportsTheSkeletonTheSkinAndTheAnimation) {
    TWindowlessFigure figure(DataFolder());
    std::set<std::string> bones;
    // Bones are looked up by node numbers 0 to 26; a set size of 27 proves their names are
    // distinct, which the name-based checks below rely on.
    for (int node = 0; node < 27; ++node) bones.insert(figure.Actor().Skeleton().LookupBone(node)->Name);
    ASSERT_EQ(bones.size(), 27u);
    // The total that the triangle counts of all the imported meshes must add up to.
    const std::size_t triangles = ExpectedMesh(figure.Actor()).Triangles;

    for (const TExport& what : Exports()) {
        SCOPED_TRACE(what.File);
        Export(what);
        Assimp::Importer importer;
        // aiProcess_ValidateDataStructure asks Assimp to check the imported scene; a failed read
        // gives nullptr, and GetErrorString says why.
        const aiScene* scene = importer.ReadFile(File(what.File).string(), aiProcess_ValidateDataStructure);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();

        // Every bone a node, once, each under its parent bone as in the figure.
        std::multiset<std::string> nodes;
        CollectNodeNames(*scene->mRootNode, nodes);
        for (const std::string& bone : bones) EXPECT_EQ(nodes.count(bone), 1u) << bone;
        for (int node = 0; node < 27; ++node) {
            const TSkeletonBone& bone = *figure.Actor().Skeleton().LookupBone(node);
            const aiNode* imported = FindNode(*scene->mRootNode, bone.Name);
            ASSERT_NE(imported, nullptr);
            // Only bones whose Parent is itself a TSkeletonBone get the imported parent's name
            // compared; the others have no bone parent.
            if (auto* parent = dynamic_cast<const TSkeletonBone*>(bone.Parent)) {
                EXPECT_EQ(std::string(imported->mParent->mName.C_Str()), parent->Name) << bone.Name;
            }
        }

        // The meshes hold every triangle, skinned to bones of the figure only, and together to most.
        std::size_t imported = 0;
        std::set<std::string> skinnedTo;
        // Assimp may split the export into several meshes, so faces are summed across all of them,
        // and each one must carry bones.
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const aiMesh& mesh = *scene->mMeshes[m];
            imported += mesh.mNumFaces;
            EXPECT_GT(mesh.mNumBones, 0u) << "mesh " << m << " is not skinned";
            for (unsigned b = 0; b < mesh.mNumBones; ++b) skinnedTo.insert(mesh.mBones[b]->mName.C_Str());
        }
        EXPECT_EQ(imported, triangles);
        for (const std::string& bone : skinnedTo) EXPECT_TRUE(bones.count(bone)) << bone;
        // More than 20 of the 27 bones must drive some vertex, so a skin that lost most of its
        // joints still fails.
        EXPECT_GT(skinnedTo.size(), 20u);

        if (what.Animation.empty()) {
            EXPECT_EQ(scene->mNumAnimations, 0u);
            continue;
        }
        ASSERT_EQ(scene->mNumAnimations, 1u);
        const aiAnimation& animation = *scene->mAnimations[0];
        EXPECT_EQ(std::string(animation.mName.C_Str()), what.Animation);
        EXPECT_GT(animation.mDuration, 0);
        ASSERT_GT(animation.mNumChannels, 0u);
        for (unsigned c = 0; c < animation.mNumChannels; ++c) {
            const aiNodeAnim& channel = *animation.mChannels[c];
            const std::string node = channel.mNodeName.C_Str();
            EXPECT_TRUE(bones.count(node) || node == "placement") << node;
            // A channel with a single rotation or position key would hold still through the whole
            // motion.
            EXPECT_GT(channel.mNumRotationKeys + channel.mNumPositionKeys, 1u) << node;
        }
    }
}

}  // namespace
}  // namespace kzmv::export_test
