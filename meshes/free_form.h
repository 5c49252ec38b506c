#pragma once
// The plain published base mesh: mesh objects drawn with their own materials from a cached
// list, with nothing of its own beyond the base mesh.
#include "meshes/base_mesh.h"

namespace kzmv {

class TFreeForm : public TBaseMesh {
public:
    TFreeForm() { SetUseMeshMaterials(true); }
};

}  // namespace kzmv
