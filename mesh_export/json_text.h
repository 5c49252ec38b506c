#pragma once
// JSON text for the glTF writer: values written as text and put together, compact. Strings are
// escaped as JSON wants them; numbers are written locale-free, floats in the shortest form that
// reads back as the same float.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kzmv::mesh_export {

std::string JsonString(const std::string& text);
std::string JsonNumber(float value);
std::string JsonNumber(std::int64_t value);
// An array of values already written as JSON.
std::string JsonArray(const std::vector<std::string>& values);

// An object whose members keep the order they were added in.
class TJsonObject {
public:
    TJsonObject() = default;
    TJsonObject(std::initializer_list<std::pair<std::string, std::string>> members) : members_(members) {}
    // `value` is JSON text already.
    TJsonObject& Add(const std::string& key, const std::string& value) {
        members_.emplace_back(key, value);
        return *this;
    }
    std::string Text() const;

private:
    std::vector<std::pair<std::string, std::string>> members_;
};

}  // namespace kzmv::mesh_export
