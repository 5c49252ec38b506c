// Memory, read-only and file streams: positions, partial reads, growth and errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/exceptions.h"
#include "core/streams.h"

namespace kzmv {
namespace {

// A byte view of the string's characters without a terminator; it refers to text's storage, so
// each use stays within the call that builds it.
std::span<const std::byte> Bytes(const std::string& text) { return std::as_bytes(std::span(text)); }

TEST(MemoryStream, WritesReadsAndSeeks) {
    TMemoryStream stream;
    EXPECT_EQ(0, stream.Size());
    stream.Write(Bytes("hello"));
    EXPECT_EQ(5, stream.Position());
    EXPECT_EQ(5, stream.Size());

    stream.Seek(1);
    std::string buffer = "####";
    // Reads into the first 3 of 4 bytes, so the fourth '#' shows that Read stays within the span
    // it is given.
    EXPECT_EQ(3u, stream.Read(std::as_writable_bytes(std::span(buffer)).first(3)));
    EXPECT_EQ("ell#", buffer);
    EXPECT_EQ(4, stream.Position());

    // A read at the end gets what is left.
    buffer = "####";
    EXPECT_EQ(1u, stream.Read(std::as_writable_bytes(std::span(buffer))));
    EXPECT_EQ("o###", buffer);
    // At the end Read reports 0 bytes rather than failing.
    EXPECT_EQ(0u, stream.Read(std::as_writable_bytes(std::span(buffer))));
}

TEST(MemoryStream, OverwritesInPlaceAndExtendsPastTheEnd) {
    TMemoryStream stream("abcdef");
    EXPECT_EQ(0, stream.Position());
    stream.Seek(2);
    stream.Write(Bytes("XY"));
    EXPECT_EQ("abXYef", stream.AsString());
    // Seeking 2 past the end and writing fills the gap with zero bytes, growing the size to 9; a
    // negative seek clamps to 0.
    stream.Seek(8);
    stream.Write(Bytes("Z"));
    EXPECT_EQ(std::string("abXYef\0\0Z", 9), stream.AsString());
    stream.Seek(-3);
    EXPECT_EQ(0, stream.Position());
}

TEST(MemoryStream, ReadExactFailsOnAShortRead) {
    TMemoryStream stream("abc");
    std::string buffer(4, '#');
    try {
        // Only 3 bytes are there for 4 wanted, so ReadExact throws instead of returning a short
        // count.
        stream.ReadExact(std::as_writable_bytes(std::span(buffer)));
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_STREQ("Stream read error", e.what());
    }
    stream.Seek(1);
    EXPECT_EQ("bc", stream.ReadToEnd());
    EXPECT_EQ("", stream.ReadToEnd());
}

TEST(ReadOnlyMemoryStream, ReadsButRefusesWrites) {
    const std::string text = "resource";
    TReadOnlyMemoryStream stream(Bytes(text));
    EXPECT_EQ(8, stream.Size());
    stream.Seek(4);
    EXPECT_EQ("urce", stream.ReadToEnd());
    // Seeking past the end clamps to the size, 8.
    stream.Seek(100);
    EXPECT_EQ(8, stream.Position());
    EXPECT_THROW(stream.Write(Bytes("x")), EStreamError);
}

TEST(FileStream, RoundTripsAndReportsAMissingFile) {
    const std::string fileName = testing::TempDir() + "kzmv_stream_test.bin";
    {
        // Each stream lives in its own block, so it is destroyed before the file is reopened or
        // removed.
        TFileStream out(fileName, TFileMode::fmCreate);
        out.Write(Bytes("figure"));
        EXPECT_EQ(6, out.Size());
    }
    {
        TFileStream in(fileName, TFileMode::fmOpenRead);
        EXPECT_EQ(6, in.Size());
        in.Seek(2);
        EXPECT_EQ("gure", in.ReadToEnd());
    }
    std::remove(fileName.c_str());
    // Once the file is removed, opening it for reading throws EFOpenError.
    EXPECT_THROW(TFileStream(fileName, TFileMode::fmOpenRead), EFOpenError);
}

}  // namespace
}  // namespace kzmv
