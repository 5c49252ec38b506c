// Parsing SMD text into TSmdModelData: the header, the node list, the frame blocks and the
// triangle list, in the order of the text, with the read's errors where they arise.
#include <algorithm>

#include "core/exceptions.h"
#include "model_files/smd_model_data.h"
#include "model_files/smd_text.h"

namespace kzmv {

namespace {

bool IsTrianglesIgnoringCase(std::string_view line) {
    constexpr std::string_view keyword = "triangles";
    if (line.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const char c = line[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != keyword[i]) return false;
    }
    return true;
}

bool IsBoneLine(std::string_view line) {
    return !line.empty() && (line[0] == ' ' || (line[0] >= '0' && line[0] <= '9'));
}

class TSmdParser {
public:
    TSmdParser(std::string_view text, const std::string& sourceName, const TSmdOwnerFacts& owner, TSmdModelData& data)
        : text_(text), sourceName_(sourceName), owner_(owner), data_(data) {}

    void Parse() {
        if (lines_.Line() != "version 1") throw Exception("SMD version 1 required");
        lines_.Next();
        if (lines_.Line() != "nodes") throw Exception("nodes not found");
        lines_.Next();
        data_.HeaderRead = true;
        // The text is a model when any of its lines is "triangles": in a model that line
        // follows the skeleton, so the search stops early.
        for (TSmdLineCursor search(text_); !data_.IsModel && !search.AtEnd(); search.Next())
            data_.IsModel = IsTrianglesIgnoringCase(search.Line());
        ParseNodes();
        if (lines_.Line() != "skeleton") throw Exception("skeleton not found");
        lines_.Next();
        ParseFrames();
        data_.FramesEnded = true;
        lines_.Next();
        if (lines_.AtEnd() || lines_.Line() != "triangles") return;
        lines_.Next();
        ParseTriangles();
        data_.TrianglesEnded = true;
    }

private:
    // Leaves the cursor on the line after the node list's "end". Bones are made once: a later
    // text's node list is skipped unread.
    void ParseNodes() {
        data_.ReadsNodes = !owner_.HasBones;
        for (; lines_.Line() != "end"; lines_.Next()) {
            if (!data_.ReadsNodes) continue;
            fields_.Split(lines_.Line());
            TSmdNode node;
            if (fields_[2] != "-1") node.ParentId = SmdTextToInteger(fields_[2]);
            // The bone is made before its number is read: a number that fails leaves it.
            TSmdNode& added = data_.Nodes.emplace_back(std::move(node));
            added.NodeId = SmdTextToInteger(fields_[0]);
            added.Name = std::string(fields_[1]);
        }
        lines_.Next();
    }

    // Leaves the cursor on the skeleton section's "end".
    void ParseFrames() {
        // CountBones counts the list itself besides its bones.
        const int expected = data_.ReadsNodes ? int(data_.Nodes.size()) + 1 : owner_.BoneCount;
        while (true) {
            const std::string_view line = lines_.Line();
            if (line == "end") return;
            if (line.substr(0, 5) != "time ") throw Exception("time not found, got: " + std::string(line));
            TSmdFrame& frame = data_.Frames.emplace_back();
            frame.Name = sourceName_ + " " + std::string(line);
            lines_.Next();
            // Entries beyond the expected count make the frame invalid; they are counted but
            // not stored, so that a huge bone number cannot exhaust memory before the check.
            std::int64_t entries = 0;
            for (; IsBoneLine(lines_.Line()); lines_.Next()) {
                fields_.Split(lines_.Line());
                const int bone = SmdTextToInteger(fields_[0]);
                if (entries < bone) {
                    PadFrame(frame, std::min<std::int64_t>(bone, expected) - entries);
                    entries = bone;
                }
                const TXyz position{Real(1), Real(2), Real(3)};
                if (entries < expected) frame.Positions.push_back(position);
                const TXyz rotation{Real(4), Real(5), Real(6)};
                if (entries < expected) frame.Rotations.push_back(rotation);
                ++entries;
            }
            if (entries < expected) PadFrame(frame, expected - entries);
            if (entries > expected)
                throw EAssertionFailed("Invalid number of bones in frame " +
                                       std::to_string(owner_.StoredFrameCount + int(data_.Frames.size())));
        }
    }

    static void PadFrame(TSmdFrame& frame, std::int64_t count) {
        frame.Positions.insert(frame.Positions.end(), std::size_t(count), TXyz{});
        frame.Rotations.insert(frame.Rotations.end(), std::size_t(count), TXyz{});
    }

    void ParseTriangles() {
        // Room for as many corners as the lines left can hold (three of every four), so that
        // none moves while the triangles are read.
        data_.Corners.reserve(data_.Corners.size() + 3 * ((lines_.LinesLeftBound() + 3) / 4));
        for (; lines_.Line() != "end"; lines_.Next()) {
            const std::string_view material = lines_.Line();
            if (data_.Groups.empty() || data_.Groups.back().Material != material)
                data_.Groups.push_back({std::string(material), std::uint32_t(data_.Corners.size()), 0});
            // Three corner lines follow, whatever they hold.
            for (int k = 0; k < 3; ++k) {
                lines_.Next();
                ParseCorner(lines_.Line());
            }
        }
    }

    // A corner is kept once its vertex is read; its texture point comes after, and a fault there
    // leaves the corner marked.
    void ParseCorner(std::string_view line) {
        if (TSmdCorner corner; ReadPlainCorner(line, lines_.BytesEnd(), corner)) {
            // The common line, all of it read at once: nothing in it can fail.
            const float* v = corner.Values;
            AddCorner({false, corner.Bone, 0, 0, {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, v[6], v[7], true});
            return;
        }
        fields_.Split(line);
        // Fields are read in the order of the text: links, position, normal, texture point.
        TSmdCornerData corner;
        if (fields_.Count() >= 12) {
            const int links = SmdTextToInteger(fields_[9]);
            corner.Linked = true;
            corner.FirstLink = std::uint32_t(data_.Links.size());
            const std::size_t linksBefore = data_.Links.size();
            try {
                for (int i = 0; i < links; ++i)
                    data_.Links.push_back({SmdTextToInteger(fields_[10 + 2 * i]), Real(11 + 2 * i)});
            } catch (...) {
                data_.Links.resize(linksBefore);
                throw;
            }
            corner.LinkCount = std::uint32_t(data_.Links.size() - linksBefore);
        } else {
            corner.Bone = SmdTextToInteger(fields_[0]);
        }
        corner.Position = {Real(1), Real(2), Real(3)};
        corner.Normal = {Real(4), Real(5), Real(6)};
        TSmdCornerData& added = AddCorner(corner);
        added.TexturePointRead = false;
        added.S = Real(7);
        added.T = Real(8);
        added.TexturePointRead = true;
    }

    TSmdCornerData& AddCorner(const TSmdCornerData& corner) {
        ++data_.Groups.back().CornerCount;
        return data_.Corners.emplace_back(corner);
    }

    float Real(int field) const { return SmdTextToReal(fields_[field]); }

    std::string_view text_;
    const std::string& sourceName_;
    const TSmdOwnerFacts& owner_;
    TSmdModelData& data_;
    TSmdLineCursor lines_{text_};
    TSmdFieldList fields_;
};

}  // namespace

void ParseSmdText(std::string_view text, const std::string& sourceName, const TSmdOwnerFacts& owner,
                  TSmdModelData& data) {
    TSmdParser(text, sourceName, owner, data).Parse();
}

}  // namespace kzmv
