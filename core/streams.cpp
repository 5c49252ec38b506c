/*
 * Implements the streams: the shared helpers work through the virtual Read, TMemoryStream owns a
 * growable byte vector, TReadOnlyMemoryStream reads bytes it only views, and TFileStream wraps a C
 * stdio file. The memory streams keep their own position and copy with memcpy, while the file
 * stream leaves position and size to stdio. Failures raise exceptions with fixed messages, and
 * open failures add the file name and the system's reason.
 */
#include "core/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/exceptions.h"

namespace kzmv {

void TStream::ReadExact(std::span<std::byte> buffer) {
    if (Read(buffer) != buffer.size()) throw EReadError("Stream read error");
}

std::string TStream::ReadToEnd() {
    std::string text;
    const std::int64_t remaining = Size() - Position();
    // A position at or past the end gives the empty string without calling Read.
    if (remaining <= 0) return text;
    // Sized for every remaining byte, then cut to what Read delivered, so a shorter read leaves no
    // trailing zeros.
    text.resize(static_cast<std::size_t>(remaining));
    const std::size_t got = Read(std::as_writable_bytes(std::span(text)));
    text.resize(got);
    return text;
}

TMemoryStream::TMemoryStream(std::string_view contents) {
    const auto bytes = std::as_bytes(std::span(contents));
    bytes_.assign(bytes.begin(), bytes.end());
}

std::size_t TMemoryStream::Read(std::span<std::byte> buffer) {
    // Past the end nothing is available, so the read returns 0 and the position stays put.
    const auto available = static_cast<std::size_t>(std::max<std::int64_t>(0, Size() - position_));
    const std::size_t n = std::min(buffer.size(), available);
    if (n > 0) std::memcpy(buffer.data(), bytes_.data() + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

std::optional<std::span<const std::byte>> TMemoryStream::ViewToEnd() {
    const auto from = static_cast<std::size_t>(std::clamp<std::int64_t>(position_, 0, Size()));
    // Moves to the end, but a position already beyond it is kept.
    position_ = std::max(position_, Size());
    return std::span<const std::byte>(bytes_).subspan(from);
}

void TMemoryStream::Write(std::span<const std::byte> bytes) {
    // Writing beyond the end grows the vector, and resize zero-fills any gap: size 4, position 10
    // and 2 bytes give size 12 with bytes 4 to 9 zero.
    const auto end = static_cast<std::size_t>(position_) + bytes.size();
    if (end > bytes_.size()) bytes_.resize(end);
    if (!bytes.empty()) std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
    position_ = static_cast<std::int64_t>(end);
}

// Only negatives are clamped: unlike the read-only stream, this one may seek past its end.
void TMemoryStream::Seek(std::int64_t position) { position_ = std::max<std::int64_t>(0, position); }

std::string TMemoryStream::AsString() const {
    return std::string(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
}

std::size_t TReadOnlyMemoryStream::Read(std::span<std::byte> buffer) {
    const auto available = static_cast<std::size_t>(std::max<std::int64_t>(0, Size() - position_));
    const std::size_t n = std::min(buffer.size(), available);
    if (n > 0) std::memcpy(buffer.data(), bytes_.data() + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

std::optional<std::span<const std::byte>> TReadOnlyMemoryStream::ViewToEnd() {
    const auto from = static_cast<std::size_t>(std::clamp<std::int64_t>(position_, 0, Size()));
    position_ = std::max(position_, Size());
    return bytes_.subspan(from);
}

void TReadOnlyMemoryStream::Write(std::span<const std::byte>) { throw EStreamError("Stream write error"); }

void TReadOnlyMemoryStream::Seek(std::int64_t position) { position_ = std::clamp<std::int64_t>(position, 0, Size()); }

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
    // fmCreate opens for reading and writing, creating the file or emptying an existing one;
    // fmOpenRead opens read-only.
    file_ = std::fopen(fileName.c_str(), mode == TFileMode::fmCreate ? "w+b" : "rb");
    if (file_ == nullptr) {
        const std::string reason = std::strerror(errno);
        if (mode == TFileMode::fmCreate) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
    }
}

TFileStream::~TFileStream() { std::fclose(file_); }

std::size_t TFileStream::Read(std::span<std::byte> buffer) {
    return std::fread(buffer.data(), 1, buffer.size(), file_);
}

void TFileStream::Write(std::span<const std::byte> bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) throw EStreamError("Stream write error");
}

std::int64_t TFileStream::Position() const { return std::ftell(file_); }

void TFileStream::Seek(std::int64_t position) { std::fseek(file_, static_cast<long>(position), SEEK_SET); }

std::int64_t TFileStream::Size() const {
    // Finds the size by seeking to the end and back, leaving the position unchanged.
    const long here = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    const long size = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return size;
}

}  // namespace kzmv
