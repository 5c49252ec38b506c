// The writer's lines: node, frame and corner lines formatted as printf would under the "C"
// locale, gathered in one buffer.
#include <charconv>

#include "model_files/smd_text.h"

namespace kzmv {

// ---------------------------------------------------------------------------------------
// Writer lines

void TSmdTextBuilder::AddLine(std::string_view text) {
    text_.append(text);
    EndLine();
}

void TSmdTextBuilder::AddNodeLine(int nodeId, std::string_view name, int parentId) {
    AddPaddedInteger(nodeId);
    text_.append(" \"");
    text_.append(name);
    text_.append("\" ");
    AddPaddedInteger(parentId);
    EndLine();
}

void TSmdTextBuilder::AddTimeLine(int frame) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, frame);
    text_.append("time ");
    text_.append(digits, result.ptr);
    EndLine();
}

void TSmdTextBuilder::AddFrameEntryLine(int entry, std::span<const float, 6> values) {
    AddPaddedInteger(entry);
    for (const float value : values) {
        text_.push_back(' ');
        AddFixed(value, 6);
    }
    EndLine();
}

void TSmdTextBuilder::AddCornerLine(int nodeId, std::span<const float, 8> values) {
    AddPaddedInteger(nodeId);
    for (const float value : values) {
        text_.push_back(' ');
        AddFixed(value, 4);
    }
    EndLine();
}

// "%3d": at least three characters, blanks in front.
void TSmdTextBuilder::AddPaddedInteger(int value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<std::size_t>(result.ptr - digits);
    if (length < 3) text_.append(3 - length, ' ');
    text_.append(digits, length);
}

// "%.Nf" of a float: printf receives it as a double, so the float's exact value is what gets
// rounded. to_chars in fixed notation with a precision yields printf's digits under the "C"
// locale, including "-0.0000" for negative zero and for small negative values.
void TSmdTextBuilder::AddFixed(float value, int decimals) {
    char digits[64];  // the largest float has 39 integer digits
    const auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::fixed, decimals);
    text_.append(digits, result.ptr);
}

void TSmdTextBuilder::EndLine() { text_.append("\r\n"); }

}  // namespace kzmv
