// Loading, appending and saving model data through the format registry, with a small format
// of the test's own that records what the mesh looked like when it was asked to read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>

#include "core/exceptions.h"
#include "meshes/actor.h"
#include "meshes/vector_files.h"

namespace kzmv {
namespace {

// ReadFromStream fills this snapshot. The -1 defaults tell "never read" apart from a count of 0,
// and animations stays -1 when the owner is not an actor.
struct ReadRecord {
    int reads = 0;
    int animations = -1;
    int meshObjects = -1;
    int storedFrames = -1;
    int bones = -1;
    bool updatesHeld = false;
    bool configured = false;
    TMeshNormalsOrientation orientation = TMeshNormalsOrientation::mnoDefault;
    std::string sourceName;
};

// Reads nothing from the stream: it adds one mesh object spanning x 2..6 and one stored
// frame, and fails afterwards when asked to.
class TTestModelFile : public TVectorFile {
public:
    static constexpr const char* StaticClassName = "TTestModelFile";
    // The format is registered as a class, not an instance, so the test reaches what a reader saw
    // only through these statics. SetUp resets them for each test.
    static inline ReadRecord record;
    static inline bool failAfterAdding = false;

    using TVectorFile::TVectorFile;
    const char* ClassName() const override { return StaticClassName; }
    TDataFileCapabilities Capabilities() const override { return dfcRead | dfcWrite; }

    // Records that the owning mesh passed its orientation on to the format before it read or
    // wrote.
    void SetNormalsOrientation(TMeshNormalsOrientation orientation) override {
        record.configured = true;
        record.orientation = orientation;
    }

    // Takes the snapshot before adding anything, so it shows what load or append left in place. It
    // then adds an object spanning x 2..6 at y = z = 1 and one stored frame. When asked to fail,
    // it throws after adding them, so partial results remain.
    void ReadFromStream(TStream&) override {
        TBaseMesh& mesh = Owner();
        ++record.reads;
        auto* actor = dynamic_cast<TActor*>(&mesh);
        record.animations = actor != nullptr ? actor->Animations().Count() : -1;
        record.meshObjects = mesh.MeshObjects().Count();
        record.storedFrames = mesh.Skeleton().StoredFrames.Count();
        record.bones = mesh.Skeleton().RootBoneList.Count();
        record.updatesHeld = mesh.Scene() != nullptr && mesh.Scene()->UpdatesHeld();
        record.sourceName = SourceName;
        auto& object = mesh.MeshObjects().Add<TMeshObject>();
        object.VertexPositions.AppendXyz(2, 1, 1);
        object.VertexPositions.AppendXyz(6, 1, 1);
        mesh.Skeleton().StoredFrames.AddFrame();
        if (failAfterAdding) throw EInvalidVectorFile("broken test model");
    }

    // Writes "source name:object count", for example "out/figure.tstmodel:1", so a test can see
    // both which name was used and what was saved.
    void WriteToStream(TStream& stream) override {
        const std::string text = SourceName + ":" + std::to_string(Owner().MeshObjects().Count());
        stream.Write(std::as_bytes(std::span(text)));
    }
};

// Counts SceneChanged calls, showing whether an operation notified the scene's viewers.
class CountingViewer : public TSceneViewerLink {
public:
    void SceneChanged() override { ++changes; }
    int changes = 0;
};

class ModelLoading : public ::testing::Test {
protected:
    // Registered once for the whole suite. Tests use "tstmodel" and "TSTMODEL" and both are found,
    // so the extension lookup ignores case.
    static void SetUpTestSuite() { RegisterModelFormat("TstModel", "Test model", VectorFileClassOf<TTestModelFile>()); }

    // Each piece of content added below is one that a load must clear, so emptying can be seen.
    // The viewer count is reset last so that these set-up changes do not count.
    void SetUp() override {
        TTestModelFile::record = {};
        TTestModelFile::failAfterAdding = false;
        scene.AddViewer(viewer);
        // An actor with a little of everything, so that emptying shows.
        actor.Skeleton().RootBoneList.AddBone(0, "root");
        actor.Skeleton().StoredFrames.AddFrame();
        actor.Skeleton().StoredFrames.AddFrame();
        actor.MeshObjects().Add<TMeshObject>().VertexPositions.AppendXyz(9, 9, 9);
        TActorAnimation& walk = actor.Animations().AppendAnimation();
        walk.Name = "walk";
        actor.OnFrameChanged = [this](TActor&) { ++frameChanges; };
        viewer.changes = 0;
    }

    // Checks every collection set up in SetUp together with the marker vertex at x 9, so any
    // partial emptying fails.
    bool HoldsItsOldContents() const {
        return actor.MeshObjects().Count() == 1 && actor.MeshObjects()[0].VertexPositions[0].x == 9 &&
               actor.Animations().Count() == 1 && actor.Skeleton().StoredFrames.Count() == 2 &&
               actor.Skeleton().RootBoneList.Count() == 1;
    }

    // The scene must be declared before actor, because actor is initialised by adding a child to
    // it.
    TScene scene;
    CountingViewer viewer;
    TActor& actor = scene.Objects().AddChild(std::make_unique<TActor>());
    int frameChanges = 0;
};

// An empty name makes every variant return quietly: nothing is read or written, and nobody is
// notified.
TEST_F(ModelLoading, EmptyFileNameMakesEachOperationDoNothing) {
    struct Case {
        const char* name;
        std::function<void(TActor&, TStream&)> run;
    };
    const Case cases[] = {
        {"load from a file", [](TActor& a, TStream&) { a.LoadModelFromFile(""); }},
        {"load from a stream", [](TActor& a, TStream& s) { a.LoadModelFromStream("", s); }},
        {"save to a file", [](TActor& a, TStream&) { a.SaveModelToFile(""); }},
        {"save to a stream", [](TActor& a, TStream& s) { a.SaveModelToStream("", s); }},
        {"append from a file", [](TActor& a, TStream&) { a.AppendModelFromFile(""); }},
        {"append from a stream", [](TActor& a, TStream& s) { a.AppendModelFromStream("", s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        ASSERT_NO_THROW(c.run(actor, stream));
        EXPECT_TRUE(HoldsItsOldContents());
        EXPECT_EQ(stream.Size(), 0);
        EXPECT_EQ(TTestModelFile::record.reads, 0);
        EXPECT_EQ(frameChanges, 0);
        EXPECT_EQ(viewer.changes, 0);
    }
}

// The mesh is emptied before the format lookup fails. The message keeps the extension as written
// ("Xyzq"), no frame change is reported, and the update hold is released.
TEST_F(ModelLoading, UnknownExtensionFailsAfterTheLoadHasEmptiedTheMesh) {
    TMemoryStream stream;
    try {
        actor.LoadModelFromStream("figure.Xyzq", stream);
        FAIL() << "no error";
    } catch (const EInvalidVectorFile& e) {
        EXPECT_STREQ(
            e.what(),
            "Unknown file extension (Xyzq), maybe you forgot to add the support unit to your uses? (FileXYZQ?)");
    }
    EXPECT_EQ(actor.Animations().Count(), 0);
    EXPECT_EQ(actor.MeshObjects().Count(), 0);
    EXPECT_EQ(actor.Skeleton().StoredFrames.Count(), 0);
    EXPECT_EQ(actor.Skeleton().RootBoneList.Count(), 0);
    EXPECT_EQ(frameChanges, 0);
    EXPECT_FALSE(scene.UpdatesHeld());
}

// Append and save look up the format before touching anything. "figure." has an empty extension,
// and in "models.tstmodel/walk" the dot in the folder part does not make the name a tstmodel one.
TEST_F(ModelLoading, UnknownExtensionLeavesAppendAndSaveWithoutEffect) {
    struct Case {
        const char* name;
        std::function<void(TActor&, TStream&)> run;
    };
    const Case cases[] = {
        {"append from a stream", [](TActor& a, TStream& s) { a.AppendModelFromStream("walk.smdx", s); }},
        {"save to a stream", [](TActor& a, TStream& s) { a.SaveModelToStream("figure.", s); }},
        {"name without extension", [](TActor& a, TStream& s) { a.AppendModelFromStream("models.tstmodel/walk", s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        EXPECT_THROW(c.run(actor, stream), EInvalidVectorFile);
        EXPECT_TRUE(HoldsItsOldContents());
        EXPECT_EQ(stream.Size(), 0);
        EXPECT_EQ(frameChanges, 0);
    }
}

// The reader saw every collection empty and the scene held, and the orientation had been passed to
// it. After the call the hold is released and the viewer has heard of the change. Centering on x
// then turns 2..6 into -2..2 and leaves y alone.
TEST_F(ModelLoading, LoadEmptiesEverythingBeforeTheReaderRunsUnderAHold) {
    actor.SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
    actor.AutoCentering = macCenterX;
    viewer.changes = 0;
    TMemoryStream stream;
    actor.LoadModelFromStream("models/figure.tstmodel", stream);
    const ReadRecord& record = TTestModelFile::record;
    EXPECT_EQ(record.reads, 1);
    EXPECT_EQ(record.animations, 0);
    EXPECT_EQ(record.meshObjects, 0);
    EXPECT_EQ(record.storedFrames, 0);
    EXPECT_EQ(record.bones, 0);
    EXPECT_TRUE(record.updatesHeld);
    EXPECT_EQ(record.sourceName, "models/figure.tstmodel");
    EXPECT_TRUE(record.configured);
    EXPECT_EQ(record.orientation, TMeshNormalsOrientation::mnoInvert);
    EXPECT_FALSE(scene.UpdatesHeld());
    EXPECT_GE(viewer.changes, 1);
    // Centred along x: 2..6 becomes -2..2.
    ASSERT_EQ(actor.MeshObjects().Count(), 1);
    EXPECT_EQ(actor.MeshObjects()[0].VertexPositions[0].x, -2);
    EXPECT_EQ(actor.MeshObjects()[0].VertexPositions[1].x, 2);
    EXPECT_EQ(actor.MeshObjects()[0].VertexPositions[0].y, 1);
}

// The load leaves no morph targets, so under the morph reference the end frame falls to -1. One
// frame change is reported.
TEST_F(ModelLoading, MorphReferenceWithoutTargetsEndsAtMinusOneAfterALoad) {
    actor.Reference = TActorAnimationReference::aarMorph;
    TMemoryStream stream;
    actor.LoadModelFromStream("figure.tstmodel", stream);
    EXPECT_EQ(actor.StartFrame(), 0);
    EXPECT_EQ(actor.EndFrame(), -1);
    EXPECT_EQ(actor.CurrentFrame(), 0);
    EXPECT_EQ(frameChanges, 1);
}

// The load empties the stored frames and the reader adds one; the append adds a second. That makes
// two frames, so the end frame is 1, with one frame change reported per call.
TEST_F(ModelLoading, SkeletonReferenceCountsTheStoredFramesAfterALoad) {
    actor.Reference = TActorAnimationReference::aarSkeleton;
    TMemoryStream stream;
    actor.LoadModelFromStream("figure.tstmodel", stream);
    actor.AppendModelFromStream("walk.tstmodel", stream);
    EXPECT_EQ(actor.EndFrame(), 1);
    EXPECT_EQ(frameChanges, 2);
}

// The reader's exception reaches the caller, but the hold is gone: a later SignalChange reaches
// the viewer at once. Centering and frame notification are skipped.
TEST_F(ModelLoading, FailingReaderReleasesTheHoldAndSkipsCenteringAndRefresh) {
    struct Case {
        const char* name;
        bool append;
    };
    for (const Case& c : {Case{"load", false}, Case{"append", true}}) {
        SCOPED_TRACE(c.name);
        // Runs SetUp again for each case, resetting the statics, the counters and the failure
        // switch.
        SetUp();
        actor.AutoCentering = macCenterX;
        TTestModelFile::failAfterAdding = true;
        TMemoryStream stream;
        try {
            c.append ? actor.AppendModelFromStream("figure.tstmodel", stream)
                     : actor.LoadModelFromStream("figure.tstmodel", stream);
            FAIL() << "no error";
        } catch (const EInvalidVectorFile& e) {
            EXPECT_STREQ(e.what(), "broken test model");
        }
        EXPECT_FALSE(scene.UpdatesHeld());
        const int before = viewer.changes;
        scene.SignalChange();
        EXPECT_EQ(viewer.changes, before + 1);
        // What the reader added stays, unmoved, and nobody heard of new frames.
        const TMeshObject& added = actor.MeshObjects()[actor.MeshObjects().Count() - 1];
        EXPECT_EQ(added.VertexPositions[0].x, 2);
        EXPECT_EQ(frameChanges, 0);
        actor.Animations().Clear();
        actor.MeshObjects().Clear();
    }
}

// The load's own hold sits inside the caller's, so the scene stays held until the outer EndUpdate.
TEST_F(ModelLoading, HoldsAlreadyInPlaceStayAfterTheLoad) {
    scene.BeginUpdate();
    TMemoryStream stream;
    actor.LoadModelFromStream("figure.tstmodel", stream);
    EXPECT_TRUE(TTestModelFile::record.updatesHeld);
    EXPECT_TRUE(scene.UpdatesHeld());
    scene.EndUpdate();
    EXPECT_FALSE(scene.UpdatesHeld());
}

// Without a scene there is nothing to hold, yet the load still replaces the contents.
TEST_F(ModelLoading, MeshOutsideASceneLoadsWithoutAHold) {
    TActor loose;
    TMemoryStream stream;
    loose.LoadModelFromStream("figure.tstmodel", stream);
    EXPECT_FALSE(TTestModelFile::record.updatesHeld);
    EXPECT_EQ(loose.MeshObjects().Count(), 1);
}

// The reader sees the old animation, object and two frames. Its object is appended after the old
// one and stays at x 2 despite the centering flag.
TEST_F(ModelLoading, AppendKeepsTheContentsAndDoesNotCentre) {
    actor.AutoCentering = macCenterX;
    TMemoryStream stream;
    actor.AppendModelFromStream("walk.TSTMODEL", stream);
    const ReadRecord& record = TTestModelFile::record;
    EXPECT_EQ(record.animations, 1);
    EXPECT_EQ(record.meshObjects, 1);
    EXPECT_EQ(record.storedFrames, 2);
    EXPECT_TRUE(record.updatesHeld);
    EXPECT_TRUE(record.configured);
    EXPECT_EQ(actor.MeshObjects().Count(), 2);
    EXPECT_EQ(actor.MeshObjects()[0].VertexPositions[0].x, 9);
    EXPECT_EQ(actor.MeshObjects()[1].VertexPositions[0].x, 2);
    EXPECT_EQ(actor.Animations().Count(), 1);
    EXPECT_EQ(frameChanges, 1);
    EXPECT_FALSE(scene.UpdatesHeld());
}

// A plain base mesh is not an actor, so animations stays -1. Its own object is still emptied
// before the reader adds one.
TEST_F(ModelLoading, BaseMeshLoadsWithoutAnimations) {
    TBaseMesh& mesh = scene.Objects().AddChild(std::make_unique<TBaseMesh>());
    mesh.MeshObjects().Add<TMeshObject>();
    TMemoryStream stream;
    mesh.LoadModelFromStream("figure.tstmodel", stream);
    EXPECT_EQ(TTestModelFile::record.animations, -1);
    EXPECT_EQ(TTestModelFile::record.meshObjects, 0);
    EXPECT_EQ(mesh.MeshObjects().Count(), 1);
}

// Saving runs the writer on the unchanged contents: one mesh object, hence ":1".
TEST_F(ModelLoading, SaveWritesThroughTheFormatWithoutAHold) {
    TMemoryStream stream;
    actor.SaveModelToStream("out/figure.tstmodel", stream);
    EXPECT_EQ(stream.AsString(), "out/figure.tstmodel:1");
    EXPECT_TRUE(TTestModelFile::record.configured);
    EXPECT_TRUE(HoldsItsOldContents());
}

TEST_F(ModelLoading, FileVariantsOpenTheFileFirst) {
    // A scratch folder under the system temporary directory, removed at the end of the test.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kzmv_h10_loading";
    std::filesystem::create_directories(folder);
    const std::string missing = (folder / "missing.tstmodel").string();
    // Removes any leftover file so that the name really is missing.
    std::filesystem::remove(missing);
    try {
        actor.LoadModelFromFile(missing);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "File not found: \"" + missing + "\"");
    }
    // Opening the file comes before emptying, so a missing file leaves the actor as it was.
    EXPECT_TRUE(HoldsItsOldContents());  // nothing is emptied before the file is open
    EXPECT_THROW(actor.AppendModelFromFile(missing), Exception);
    EXPECT_TRUE(HoldsItsOldContents());

    const std::string saved = (folder / "saved.tstmodel").string();
    actor.SaveModelToFile(saved);
    std::string text;
    std::getline(std::ifstream(saved), text);  // closed again at once: Windows removes no open file
    EXPECT_EQ(text, saved + ":1");
    // Loading by file hands the reader the full path as its source name and replaces the contents:
    // one object and no animations.
    actor.LoadModelFromFile(saved);
    EXPECT_EQ(TTestModelFile::record.sourceName, saved);
    EXPECT_EQ(actor.MeshObjects().Count(), 1);
    EXPECT_EQ(actor.Animations().Count(), 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kzmv
