/*
 * Checks that TResourceStream opens an embedded resource by its type and name, matched without
 * regard to case. It checks that a missing resource throws EResNotFound naming the resource
 * exactly as passed, and that a write throws EStreamError and leaves the content readable.
 */
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "platform/resources.h"

namespace kzmv {
namespace {

TEST(Resources, FoundByTypeAndNameWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* type;
        const char* resource;
    };
    const Case cases[] = {
        {"as registered", "SMDFILE", "TINYSMD"},
        {"lower case", "smdfile", "tinysmd"},
        {"mixed case", "SmdFile", "TinySmd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TResourceStream stream(c.type, c.resource);
        // 18 bytes: the nine of "version 1", two CRLF pairs of two bytes each, and the five of
        // "nodes".
        EXPECT_EQ(stream.Size(), 18);
        EXPECT_EQ(stream.ReadToEnd(), "version 1\r\nnodes\r\n");
    }
}

TEST(Resources, MissingOneNamesItAsPassed) {
    struct Case {
        const char* name;
        const char* type;
        const char* resource;
        const char* message;
    };
    // Both parts must match: a name that exists under another type is still not found.
    const Case cases[] = {
        {"unknown name", "SMDFILE", "walkhmsmd", "Resource walkhmsmd not found"},
        {"known name, other type", "BITMAP", "tinysmd", "Resource tinysmd not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TResourceStream stream(c.type, c.resource);
            FAIL() << "no error";
        } catch (const EResNotFound& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Resources, StreamIsReadOnly) {
    TResourceStream stream("SMDFILE", "TINYSMD");
    const std::byte b{0};
    // ReadToEnd after the failed write still returns the whole content, so the write did not move
    // the read position.
    EXPECT_THROW(stream.Write(std::span(&b, 1)), EStreamError);
    EXPECT_EQ(stream.ReadToEnd(), "version 1\r\nnodes\r\n");
}

}  // namespace
}  // namespace kzmv
