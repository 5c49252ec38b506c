// Rooted file names, on either system's terms: taken as they are, never put behind a folder.
#include <gtest/gtest.h>

#include "core/file_names.h"

namespace kzmv {
namespace {

TEST(FileNames, RootedNamesOfEitherSystem) {
    struct Case {
        const char* name;
        bool rooted;
    };
    const Case cases[] = {
        {"/usr/share/skin.bmp", true},
        {"C:\\figure\\skin.bmp", true},
        {"c:/figure/skin.bmp", true},
        {"C:skin.bmp", true},
        {"\\\\server\\share\\skin.bmp", true},
        {"\\skin.bmp", true},
        {"skin.bmp", false},
        {"textures/skin.bmp", false},
        {"textures\\skin.bmp", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsRootedFileName(c.name), c.rooted);
    }
}

}  // namespace
}  // namespace kzmv
