/*
 * Keeps every embedded resource in one process-wide map whose key joins the type and the name,
 * both with ASCII letters upper-cased, so lookups ignore their case. RegisterResource fills the
 * map and FindResourceBytes reads it.
 */
#include "platform/resources.h"

#include <algorithm>
#include <map>

#include "core/exceptions.h"

namespace kzmv {

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return text;
}

std::map<std::string, std::span<const std::byte>>& Table() {
    static std::map<std::string, std::span<const std::byte>> table;
    return table;
}

// The newline keeps the two parts apart, so type "AB" with name "C" and type "A" with name "BC"
// give different keys.
std::string Key(const std::string& type, const std::string& name) { return Upper(type) + '\n' + Upper(name); }

}  // namespace

bool RegisterResource(const std::string& type, const std::string& name, std::span<const std::byte> bytes) {
    // A second registration under the same key replaces the first.
    Table()[Key(type, name)] = bytes;
    return true;
}

std::span<const std::byte> FindResourceBytes(const std::string& type, const std::string& name) {
    const auto found = Table().find(Key(type, name));
    if (found == Table().end()) throw EResNotFound("Resource " + name + " not found");
    return found->second;
}

}  // namespace kzmv
