// Line and field splitting over SMD texts written by other tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "model_files/smd_text.h"

namespace kzmv {
namespace {

namespace fs = std::filesystem;

const fs::path SampleFolder = KZMV_SOURCE_DIR "/../shared/testdata/smd";

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The line count by a plain walk over the characters: each CR LF, lone CR or lone LF ends a
// line, a NUL ends the text, and characters after the last break make one more line.
struct LineBreakCount {
    int lines = 0;
    std::size_t textLength = 0;       // up to the first NUL
    std::size_t breakCharacters = 0;  // CR and LF characters in that part
};

LineBreakCount CountLineBreaks(std::string_view bytes) {
    LineBreakCount count;
    bool lineOpen = false;
    std::size_t i = 0;
    for (; i < bytes.size() && bytes[i] != '\0'; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            ++count.lines;
            ++count.breakCharacters;
            lineOpen = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
                ++count.breakCharacters;
            }
        } else {
            lineOpen = true;
        }
    }
    if (lineOpen) ++count.lines;
    count.textLength = i;
    return count;
}

std::vector<fs::path> SampleFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(SampleFolder))
        if (entry.is_regular_file() && entry.path().extension() == ".smd") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(SmdTextSampleFiles, SplitIntoLinesAndFields) {
    if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "sample SMD folder " << SampleFolder << " is absent";
    const std::vector<fs::path> files = SampleFiles();
    ASSERT_FALSE(files.empty()) << "no .smd file in " << SampleFolder;

    TSmdFieldList fields;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = ReadFileBytes(file);
        std::vector<std::string_view> lines;
        for (TSmdLineCursor cursor(bytes); !cursor.AtEnd(); cursor.Next()) lines.push_back(cursor.Line());

        const LineBreakCount expected = CountLineBreaks(bytes);
        ASSERT_EQ(int(lines.size()), expected.lines);
        std::size_t lineCharacters = 0;
        for (const std::string_view line : lines) {
            ASSERT_EQ(line.find_first_of("\r\n"), std::string_view::npos);
            lineCharacters += line.size();
        }
        EXPECT_EQ(lineCharacters + expected.breakCharacters, expected.textLength);

        // Every field is a part of its line, so together they are never longer than it.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            fields.Split(lines[i]);
            std::size_t fieldCharacters = 0;
            for (int f = 0; f < fields.Count(); ++f) fieldCharacters += fields[f].size();
            ASSERT_LE(fieldCharacters, lines[i].size()) << "line " << i;
        }
        if (bytes.starts_with("version 1\r") || bytes.starts_with("version 1\n")) {
            EXPECT_EQ(lines[0], "version 1");
        }
    }
}

}  // namespace
}  // namespace kzmv
