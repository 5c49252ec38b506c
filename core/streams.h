#pragma once
// Byte streams: the archives of persistent objects, model texts and embedded resources
// all travel through these.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kzmv {

class TStream {
public:
    virtual ~TStream() = default;
    virtual const char* ClassName() const = 0;
    // Reads up to buffer.size() bytes; returns how many were read.
    virtual std::size_t Read(std::span<std::byte> buffer) = 0;
    // Writes all bytes or throws.
    virtual void Write(std::span<const std::byte> bytes) = 0;
    virtual std::int64_t Position() const = 0;
    virtual void Seek(std::int64_t position) = 0;
    virtual std::int64_t Size() const = 0;

    // Reads exactly buffer.size() bytes or throws EReadError("Stream read error").
    void ReadExact(std::span<std::byte> buffer);
    // Everything from the current position to the end.
    std::string ReadToEnd();
    // The same bytes where they lie, for a stream that keeps them in memory; the position moves
    // to the end as with ReadToEnd. None for other streams. The view stays valid while the
    // stream and its bytes do.
    virtual std::optional<std::span<const std::byte>> ViewToEnd() { return std::nullopt; }
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string_view contents);
    const char* ClassName() const override { return "TMemoryStream"; }

    std::size_t Read(std::span<std::byte> buffer) override;
    void Write(std::span<const std::byte> bytes) override;
    std::int64_t Position() const override { return position_; }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::optional<std::span<const std::byte>> ViewToEnd() override;

    const std::vector<std::byte>& Bytes() const { return bytes_; }
    std::string AsString() const;

private:
    std::vector<std::byte> bytes_;
    std::int64_t position_ = 0;
};

// A read-only view of bytes that live elsewhere (embedded resources).
class TReadOnlyMemoryStream : public TStream {
public:
    explicit TReadOnlyMemoryStream(std::span<const std::byte> bytes) : bytes_(bytes) {}
    const char* ClassName() const override { return "TReadOnlyMemoryStream"; }

    std::size_t Read(std::span<std::byte> buffer) override;
    void Write(std::span<const std::byte> bytes) override;  // throws EStreamError
    std::int64_t Position() const override { return position_; }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::optional<std::span<const std::byte>> ViewToEnd() override;

private:
    std::span<const std::byte> bytes_;
    std::int64_t position_ = 0;
};

enum class TFileMode { fmOpenRead, fmCreate };

// A file on disk. Opening a missing file raises EFOpenError and a file that cannot be
// created EFCreateError, both naming the file and the system's reason.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;
    const char* ClassName() const override { return "TFileStream"; }
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(std::span<std::byte> buffer) override;
    void Write(std::span<const std::byte> bytes) override;
    std::int64_t Position() const override;
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override;

private:
    std::FILE* file_ = nullptr;
    std::string fileName_;
};

}  // namespace kzmv
