#pragma once
// SMD text, version 1: bones, stored skeleton frames, and skinned triangles grouped by
// texture name. A model text holds all three; an animation text only bones and frames, and
// is added to a model read earlier.
#include "meshes/vector_files.h"

namespace kzmv {

class TSMDVectorFile : public TVectorFile {
public:
    static constexpr const char* StaticClassName = "TSMDVectorFile";
    using TVectorFile::TVectorFile;

    const char* ClassName() const override { return StaticClassName; }
    TDataFileCapabilities Capabilities() const override { return dfcRead | dfcWrite; }
    // Adds what the text from the stream's position to its end holds to the owner. Nothing
    // read before a failure is taken back.
    void ReadFromStream(TStream& stream) override;
    // Writes the owner's bones, stored frames and skinned triangles in one write.
    void WriteToStream(TStream& stream) override;
};

}  // namespace kzmv
