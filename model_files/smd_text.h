#pragma once
// The text layer of SMD model files: lines, fields, the locale-free number converters and
// the line formats of the writer. The reader and writer classes build on these; nothing here
// knows about bones or meshes.
//
// Everything is made for the 500 KB figure text: the text is read where the stream keeps it,
// line after line from its start, with no table of lines and no copy; the common corner line is
// split and converted straight from the text; the field list reuses its storage line after
// line; and the converters and formatters never allocate and never consult the C locale: model
// text always uses ".", whatever LC_NUMERIC a program that links this layer has set (the figure
// window puts it back to "C" after Qt read it from the environment).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/streams.h"

namespace kzmv {

// The text of a stream from its current position to its end: the stream's own bytes where it
// keeps them in memory, otherwise a copy read from it. The stream's position moves to its end.
class TSmdText {
public:
    explicit TSmdText(TStream& stream);
    TSmdText(const TSmdText&) = delete;
    TSmdText& operator=(const TSmdText&) = delete;

    std::string_view View() const noexcept { return view_; }

private:
    std::string copy_;
    std::string_view view_;
};

// The lines of a text, one at a time from the first. Line breaks are CR LF, a lone CR or a lone
// LF; a NUL character ends the text; a last line without a break counts, and an empty text has
// no lines at all. The text must outlive the cursor and the lines it gives.
class TSmdLineCursor {
public:
    explicit TSmdLineCursor(std::string_view text) noexcept;

    // The number of the current line, counting from 0.
    int Index() const noexcept { return index_; }
    // Whether the text ended before the current line.
    bool AtEnd() const noexcept { return atEnd_; }
    // The current line; EStringListError "List index out of bounds (%d)" with Index() when
    // the text ended before it.
    std::string_view Line() const;
    // On to the next line (past the end the number still counts up).
    void Next() noexcept;
    // How far the text's bytes may be read beyond a line's end, for reads of whole blocks.
    const char* BytesEnd() const noexcept { return bytesEnd_; }
    // At most how many lines are left, the current one included: one more than the line
    // breaks from here on, CR and LF counted apart.
    std::size_t LinesLeftBound() const noexcept;

private:
    void FindLineEnd() noexcept;

    const char* start_;
    const char* lineEnd_;
    const char* textEnd_;  // moves to the first NUL once one is found
    const char* bytesEnd_;
    int index_ = 0;
    bool atEnd_ = false;
};

// The fields of one line. The list keeps its own copy of the line and its field table, so
// a field list used as scratch for line after line stops allocating once it has seen the
// longest line. Fields are separated by runs of characters with codes 1 to 32, or by one
// comma with such characters around it; see SplitFields in the source for the exact rules.
class TSmdFieldList {
public:
    // Replaces the fields with those of line. Earlier field views become invalid.
    void Split(std::string_view line);

    int Count() const noexcept { return static_cast<int>(fields_.size()); }
    // The field at index; EStringListError "List index out of bounds (%d)" outside the list.
    std::string_view operator[](int index) const;

private:
    static constexpr std::size_t BlockSize = 64;

    bool SplitPlainByBlocks(std::size_t length);
    void SplitGeneral(std::size_t length);

    std::string line_;  // the line, then blanks up to a whole number of blocks
    std::vector<std::string_view> fields_;
};

// A real field: an optional "+" or "-" as the very first character, decimal digits with at
// most one separator "." or ",", an optional exponent ("e" or "E", optional sign, digits),
// then nothing but blanks. Converted once to long double (64-bit significand), then stored
// as float. Any other text reads as 0 without an error; "-0.0000" gives negative zero.
float SmdTextToReal(std::string_view field) noexcept;

// An integer field: decimal digits with an optional sign, in the 32-bit range. Anything else
// raises EConvertError "'%s' is not a valid integer value" naming the field.
int SmdTextToInteger(std::string_view field);

// A triangle corner in the one-bone form: the bone, then position x y z, normal x y z, u v.
struct TSmdCorner {
    int Bone = 0;
    float Values[8] = {};
};

// Reads the commonest line of a model text, a corner in the one-bone form, straight from the
// text: split by the field rules and converted as SmdTextToInteger and SmdTextToReal would. It
// takes only lines with 9 to 11 fields, no comma and no double quote, whose field 0 is a plain
// integer, and at least SmdCornerSlack readable bytes after the line (`bytesEnd`); for any
// other line it returns false and the caller splits the line itself, so that the general rules
// and their errors apply.
inline constexpr std::size_t SmdCornerSlack = 96;
bool ReadPlainCorner(std::string_view line, const char* bytesEnd, TSmdCorner& corner);

// Collects the writer's lines in one growing buffer. Every line ends with CR LF; numbers
// are written as printf would under the "C" locale (reals in fixed notation with ".").
class TSmdTextBuilder {
public:
    // The text, verbatim, and CR LF.
    void AddLine(std::string_view text);
    // "%3d \"%s\" %3d": a node line.
    void AddNodeLine(int nodeId, std::string_view name, int parentId);
    // "time %d": the header of a frame block.
    void AddTimeLine(int frame);
    // "%3d %.6f %.6f %.6f %.6f %.6f %.6f": a frame entry, position x y z, rotation x y z.
    void AddFrameEntryLine(int entry, std::span<const float, 6> values);
    // "%3d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f": a corner, position, normal, u v.
    void AddCornerLine(int nodeId, std::span<const float, 8> values);

    const std::string& Text() const noexcept { return text_; }
    void Reserve(std::size_t bytes) { text_.reserve(bytes); }

private:
    void AddPaddedInteger(int value);
    void AddFixed(float value, int decimals);
    void EndLine();

    std::string text_;
};

}  // namespace kzmv
