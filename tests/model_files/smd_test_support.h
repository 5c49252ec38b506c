#pragma once
// Helpers of the model file tests: texts in memory, actors loaded from them, and the checks
// of an expected error.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/exceptions.h"
#include "core/streams.h"
#include "meshes/actor.h"
#include "meshes/face_groups.h"
#include "meshes/skeleton_mesh_object.h"
#include "model_files/model_formats.h"

namespace kzmv::smd_test {

// Joins lines with CR LF after each one.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Two bones (0 top-level, 1 under 0), one frame and the given triangle lines.
inline std::string TwoBoneModel(std::string_view triangleLines) {
    return Lines({"version 1", "nodes", "  0 \"root\" -1", "  1 \"arm\" 0", "end", "skeleton", "time 0",
                  "  0 0 0 0 0 0 0", "  1 1 0 0 0 0 0", "end", "triangles"}) +
           std::string(triangleLines) + "end\r\n";
}

inline void LoadText(TBaseMesh& mesh, const std::string& fileName, const std::string& text) {
    TMemoryStream stream(text);
    mesh.LoadModelFromStream(fileName, stream);
}

inline void AppendText(TBaseMesh& mesh, const std::string& fileName, const std::string& text) {
    TMemoryStream stream(text);
    mesh.AppendModelFromStream(fileName, stream);
}

// The class name and message of what `action` raised; "none" when it raised nothing.
template <class Action>
std::pair<std::string, std::string> ErrorOf(Action&& action) {
    try {
        action();
    } catch (const Exception& error) {
        return {error.ClassName(), error.Message()};
    }
    return {"none", ""};
}

inline TSkeletonMeshObject& SkinnedMesh(TBaseMesh& mesh, int index = 0) {
    return dynamic_cast<TSkeletonMeshObject&>(mesh.MeshObjects()[index]);
}

inline TFGVertexNormalTexIndexList& Group(TMeshObject& mesh, int index) {
    return dynamic_cast<TFGVertexNormalTexIndexList&>(mesh.FaceGroupList[index]);
}

inline int TriangleCount(TMeshObject& mesh, int group) { return Group(mesh, group).VertexIndexList.Count() / 3; }

}  // namespace kzmv::smd_test

namespace kzmv::smd_test {

inline std::string ReadFileText(const std::string& path) {
    TFileStream file(path, TFileMode::fmOpenRead);
    return file.ReadToEnd();
}

inline const std::string FigureModel = KZMV_SOURCE_DIR "/resources/belmori.smd";
inline const std::string FigureAnimation = KZMV_SOURCE_DIR "/resources/walkhm.smd";
inline const std::string FigureTextureFolder = KZMV_SOURCE_DIR "/data";

// A chain of `bones` bones (each under the one before) and one frame made of `boneLines`;
// the triangle lines follow "triangles".
inline std::string ChainText(int bones, std::initializer_list<std::string_view> boneLines,
                             std::string_view triangleLines = "") {
    std::string text = Lines({"version 1", "nodes"});
    for (int b = 0; b < bones; ++b)
        text += std::to_string(b) + " \"b" + std::to_string(b) + "\" " + std::to_string(b - 1) + "\r\n";
    text += Lines({"end", "skeleton", "time 0"});
    for (std::string_view line : boneLines) text += std::string(line) + "\r\n";
    return text + Lines({"end", "triangles"}) + std::string(triangleLines) + "end\r\n";
}

}  // namespace kzmv::smd_test

namespace kzmv::smd_test {

// The components of a vector, for comparisons that print their values.
inline std::array<float, 3> Xyz(const TXyz& v) { return {v.x, v.y, v.z}; }

}  // namespace kzmv::smd_test
