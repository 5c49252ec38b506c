/*
 * Builds compact JSON text from pieces. JsonString quotes and escapes a string, and JsonNumber
 * writes floats and integers. JsonArray and TJsonObject::Text join values that are already JSON
 * text, with commas, inside brackets or braces. Nested values come from passing one call's output
 * into another, and calls share no state.
 */
#include "mesh_export/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/exceptions.h"

namespace kzmv::mesh_export {

std::string JsonString(const std::string& text) {
    std::string result = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': result += "\\\""; break;
            case '\\': result += "\\\\"; break;
            case '\n': result += "\\n"; break;
            case '\r': result += "\\r"; break;
            case '\t': result += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    result += escaped;
                } else {
                    result += c;  // UTF-8 passes as it is
                }
        }
    }
    return result + "\"";
}

std::string JsonNumber(float value) {
    // JSON has no infinities or NaNs; a mesh holding them cannot be written.
    if (!std::isfinite(value)) throw EMeshExport("Cannot write a number that is not finite");
    char digits[32];
    // With no format given, to_chars writes the shortest form that reads back as the same float,
    // and 32 characters hold it.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, end);
}

std::string JsonNumber(std::int64_t value) { return std::to_string(value); }

std::string JsonArray(const std::vector<std::string>& values) {
    std::string result = "[";
    for (std::size_t i = 0; i < values.size(); ++i) result += (i > 0 ? "," : "") + values[i];
    return result + "]";
}

std::string TJsonObject::Text() const {
    std::string result = "{";
    for (std::size_t i = 0; i < members_.size(); ++i)
        result += (i > 0 ? "," : "") + JsonString(members_[i].first) + ":" + members_[i].second;
    return result + "}";
}

}  // namespace kzmv::mesh_export
