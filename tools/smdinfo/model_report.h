#pragma once
// What smdinfo tells about an actor after reading: as text for people, or as one JSON
// object for scripts.
#include <optional>
#include <string>

#include "meshes/actor.h"
#include "platform/scene/materials.h"

namespace kzmv {

struct TReadError {
    std::string ClassName;
    std::string Message;
};

// Bones with parents, stored frames with entry counts, mesh objects with their counts and
// face groups, materials in creation order, animations with their ranges, and the error
// that rejected a text, if any.
std::string TextReport(TActor& actor, const TMaterialLibrary& library, const std::optional<TReadError>& error);
// The same as one JSON object with the keys bones, frames, meshObjects, materials,
// animations and, after a rejected text, error.
std::string JsonReport(TActor& actor, const TMaterialLibrary& library, const std::optional<TReadError>& error);

}  // namespace kzmv
