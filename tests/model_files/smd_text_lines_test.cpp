// The text of a stream, its lines, and the fields of a line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/streams.h"
#include "model_files/smd_text.h"

namespace kzmv {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAreArray;

// Walks the cursor in the order the reader uses it, asking AtEnd before each Line and calling Next
// after it. Each line is copied into a std::string, so the result can be compared after the cursor
// is gone.
std::vector<std::string> AllLines(std::string_view text) {
    std::vector<std::string> result;
    for (TSmdLineCursor lines(text); !lines.AtEnd(); lines.Next()) result.emplace_back(lines.Line());
    return result;
}

// Copies fields 0 to Count() - 1 out of the list, so a later Split on the same list leaves the
// result unchanged.
std::vector<std::string> AllFields(const TSmdFieldList& fields) {
    std::vector<std::string> result;
    for (int i = 0; i < fields.Count(); ++i) result.emplace_back(fields[i]);
    return result;
}

// Expects EStringListError with the message of a bad index.
template <typename Access>
void ExpectIndexError(Access access, const std::string& expectedMessage) {
    // Only an EStringListError is caught. A normal return records a failure, and any other
    // exception type is left to the test framework.
    try {
        access();
        FAIL() << "expected EStringListError " << expectedMessage;
    } catch (const EStringListError& error) {
        // The message is compared whole, including the index in parentheses, so a negative index
        // must show as "(-1)".
        EXPECT_EQ(error.Message(), expectedMessage);
    }
}

// Each CR LF, lone CR or lone LF ends one line. "a\n\rb" therefore gives "a", an empty line and
// "b". A break at the very end adds no empty line. The first NUL ends the text, so "ab\0cd" yields
// only "ab".
TEST(SmdLineCursor, SplitsAtEveryKindOfLineBreak) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"empty text has no lines", "", {}},
        {"one line without break", "version 1", {"version 1"}},
        {"CR LF", "version 1\r\nnodes\r\n", {"version 1", "nodes"}},
        {"lone CR", "version 1\rnodes\r", {"version 1", "nodes"}},
        {"lone LF", "version 1\nnodes\n", {"version 1", "nodes"}},
        {"mixed breaks", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"LF then CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"CR then CR LF is two breaks", "a\r\r\nb", {"a", "", "b"}},
        {"last line without break counts", "time 0\r\nend", {"time 0", "end"}},
        {"one empty line", "\r\n", {""}},
        {"empty lines keep their place", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
        {"empty last line before the end", "a\r\n\r\n", {"a", ""}},
        {"NUL ends the text", "ab\0cd\r\nef"s, {"ab"}},
        {"NUL at the start leaves no lines", "\0abc\r\n"s, {}},
        {"NUL after a break", "a\r\nb\r\n\0c\r\n"s, {"a", "b"}},
        {"NUL between CR and LF", "a\r\0\nb"s, {"a"}},
        {"blanks are kept", " a \t\r\n  \r\n", {" a \t", "  "}},
        {"bytes above 127 are kept", "\xE9t\xE9\r\n\xFF", {"\xE9t\xE9", "\xFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty expected vector also checks that no line at all is produced.
        EXPECT_THAT(AllLines(c.text), ElementsAreArray(c.lines));
    }
}

// Each of the three stream kinds is read from its current position. The TSmdText consumes the
// stream up to its end, so a second TSmdText built from the same stream sees nothing.
TEST(SmdText, ReadsFromTheStreamPositionToItsEnd) {
    struct Case {
        const char* name;
        std::unique_ptr<TStream> stream;
    };
    const std::string bytes = "skip\r\nversion 1\r\nnodes";
    Case cases[] = {
        {"a stream in memory, read in place", std::make_unique<TMemoryStream>(bytes)},
        {"a stream of bytes elsewhere, read in place",
         std::make_unique<TReadOnlyMemoryStream>(std::as_bytes(std::span(bytes)))},
        {"a file, read into a copy", nullptr},
    };
    // The file is written inside its own block so the writing stream is closed before the third
    // case opens it for reading.
    const auto file = std::filesystem::temp_directory_path() / "kzmv_smd_text_test.smd";
    {
        TFileStream out(file.string(), TFileMode::fmCreate);
        out.Write(std::as_bytes(std::span(bytes)));
    }
    // The reading stream can only be made after the block above has written and closed the file.
    cases[2].stream = std::make_unique<TFileStream>(file.string(), TFileMode::fmOpenRead);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "skip" is 4 bytes and CR LF is 2 more, so position 6 is the 'v' of "version 1".
        c.stream->Seek(6);
        {
            const TSmdText text(*c.stream);
            EXPECT_THAT(AllLines(text.View()), ElementsAreArray({"version 1", "nodes"}));
            EXPECT_EQ(c.stream->Position(), c.stream->Size());
        }
        const TSmdText rest(*c.stream);  // nothing left
        EXPECT_TRUE(rest.View().empty());
    }
    // The file stream is released before removal, because an open file cannot be deleted on some
    // systems.
    cases[2].stream.reset();
    std::filesystem::remove(file);
}

// Line past the last line throws EStringListError naming the zero-based index. On empty text that
// index is already 0.
TEST(SmdLineCursor, TheLineAfterTheLastIsAListError) {
    TSmdLineCursor empty("");
    EXPECT_TRUE(empty.AtEnd());
    ExpectIndexError([&] { (void)empty.Line(); }, "List index out of bounds (0)");

    // The trailing CR LF adds no third line. After two Next calls AtEnd is true and index 2 is out
    // of bounds.
    TSmdLineCursor lines("version 1\r\nnodes\r\n");
    lines.Next();
    EXPECT_EQ(lines.Index(), 1);
    EXPECT_EQ(lines.Line(), "nodes");
    lines.Next();
    EXPECT_TRUE(lines.AtEnd());
    ExpectIndexError([&] { (void)lines.Line(); }, "List index out of bounds (2)");
    lines.Next();  // the count goes on past the end, as the reader asks for later lines
    ExpectIndexError([&] { (void)lines.Line(); }, "List index out of bounds (3)");
}

// Characters 1 to 32 separate fields, while 127 and bytes above it are ordinary. A field opened by
// a quote keeps blanks, and a doubled quote stands for one quote. A comma ends a field even when
// nothing precedes it. Note that "a," gives an empty last field while "a, " gives none.
TEST(SmdFieldList, SplitsByTheFieldRules) {
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"empty line", "", {}},
        {"blank line", "  \t ", {}},
        {"node line", "  0 \"human02\" -1", {"0", "human02", "-1"}},
        {"vertex line of 9 fields",
         " 25 1.0000 -2.5000 3.0000 0.0000 0.0000 1.0000 0.5000 0.2500",
         {"25", "1.0000", "-2.5000", "3.0000", "0.0000", "0.0000", "1.0000", "0.5000", "0.2500"}},
        {"runs of blanks", "a    b", {"a", "b"}},
        {"tabs", "a\tb\t\tc", {"a", "b", "c"}},
        {"control characters separate",
         "a\x01\x1F"
         "b\x7F",
         {"a", "b\x7F"}},
        {"leading and trailing blanks", "\t a b \t", {"a", "b"}},
        {"quoted field keeps blanks", "\"left arm\" 3", {"left arm", "3"}},
        {"doubled quote stands for one", "\"say \"\"hi\"\"\" x", {"say \"hi\"", "x"}},
        {"empty quoted field", "\"\" x", {"", "x"}},
        {"quoted field of one quote", "\"\"\"\"", {"\""}},
        {"quote inside an unquoted field is ordinary", "a\"b c", {"a\"b", "c"}},
        {"unterminated quote takes the rest of the line", "x \"open, here \"\"q", {"x", "open, here \"q"}},
        {"text right after a closing quote is the next field", "\"ab\"cd", {"ab", "cd"}},
        {"comma", "a,b", {"a", "b"}},
        {"comma with blanks around it", "a , \tb", {"a", "b"}},
        {"comma after a quoted field", "\"a b\",c", {"a b", "c"}},
        {"two commas give an empty field", "a,,b", {"a", "", "b"}},
        {"two commas with blanks between", "a, ,b", {"a", "", "b"}},
        {"comma at the very end gives an empty last field", "a,", {"a", ""}},
        {"comma followed only by blanks gives no field", "a, ", {"a"}},
        {"leading comma gives an empty first field", ",a", {"", "a"}},
        {"lone comma", ",", {"", ""}},
        {"bytes above 127 are ordinary", "\xC3\xA9t\xC3\xA9 \xFF\x80", {"\xC3\xA9t\xC3\xA9", "\xFF\x80"}},
        {"quoted field of bytes above 127 and a blank", "\"\xA0 \xA0\"", {"\xA0 \xA0"}},
    };
    // Each Split replaces what the previous line left, so a short line after a long one shows none
    // of the old fields.
    TSmdFieldList fields;  // one scratch list for every line, as the reader uses it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fields.Split(c.line);
        EXPECT_THAT(AllFields(fields), ElementsAreArray(c.fields));
    }
}

// Lines longer than the splitter's 64-character blocks, with fields across block borders.
TEST(SmdFieldList, SplitsLongLines) {
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> fields;
    };
    // The lengths sit around the 64-character block: a63 followed by a blank puts that blank at
    // index 63, the last of the first block, so the next field starts exactly at index 64.
    const std::string a63(63, 'a');
    const std::string b64(64, 'b');
    const std::string c70(70, 'c');
    const Case cases[] = {
        {"63 characters", a63, {a63}},
        {"64 characters", b64, {b64}},
        {"65 characters", b64 + "x", {b64 + "x"}},
        {"field across the border", a63 + " xy z", {a63, "xy", "z"}},
        {"field starts at the border", a63 + " " + c70, {a63, c70}},
        {"blank at the border", a63 + "  " + "q", {a63, "q"}},
        {"field ends at the end of a block", " " + a63 + " " + a63, {a63, a63}},
        {"two full blocks then blanks", b64 + b64 + "   ", {b64 + b64}},
        {"comma after the first block", b64 + " 1,2", {b64, "1", "2"}},
        {"quote after the first block", c70 + " \"q r\"", {c70, "q r"}},
    };
    TSmdFieldList fields;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fields.Split(c.line);
        EXPECT_THAT(AllFields(fields), ElementsAreArray(c.fields));
    }
}

// Without commas and quotes, the fields are the runs of characters outside codes 1 to 32.
// Random lines of such characters (NUL and bytes above 127 included) against a plain walk.
TEST(SmdFieldList, PlainLinesGiveTheRunsOfNonBlankCharacters) {
    std::mt19937 random(2163);
    // The std::string constructor from a C string stops at the first NUL, so '\0' is appended on
    // its own. The extra blanks make separators more common. NUL counts as an ordinary field
    // character here.
    const std::string alphabet = std::string("09.-eE\x01\t \x1F\x7F\x80\xFFz") + '\0' + "  ";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 200);
    TSmdFieldList fields;
    for (int n = 0; n < 3000; ++n) {
        std::string line;
        for (int i = length(random); i > 0; --i) line += alphabet[pick(random)];
        std::vector<std::string> expected;
        std::string run;
        for (const char ch : line) {
            const auto code = static_cast<unsigned char>(ch);
            // Codes 1 to 32 are separators, while 0, 127 and 128 to 255 extend the current run,
            // matching the splitter's rule for lines without commas or quotes.
            if (code >= 1 && code <= 32) {
                if (!run.empty()) expected.push_back(run);
                run.clear();
            } else {
                run += ch;
            }
        }
        // A line that ends inside a run still yields that run as its last field.
        if (!run.empty()) expected.push_back(run);

        fields.Split(line);
        ASSERT_THAT(AllFields(fields), ElementsAreArray(expected)) << "line " << n;
    }
}

// Overwriting the caller's string after Split must not change the fields, so the list keeps its
// own copies. This holds for both the unquoted fields and the unquoted-quote result "a \"b\"".
TEST(SmdFieldList, FieldsDoNotDependOnTheSplitLine) {
    TSmdFieldList fields;
    {
        std::string line = "  3 \"a \"\"b\"\"\" 7";
        fields.Split(line);
        line.assign(line.size(), 'x');  // the caller's line may change or go away
    }
    EXPECT_THAT(AllFields(fields), ElementsAreArray({"3", "a \"b\"", "7"}));
}

TEST(SmdFieldList, IndexOutsideTheFieldsIsAListError) {
    TSmdFieldList fields;
    // Before any Split the list holds no fields, so even index 0 is an error.
    ExpectIndexError([&] { (void)fields[0]; }, "List index out of bounds (0)");
    // "  0 \"root\"" splits into two fields, "0" and "root", so index 2 is one past the end.
    fields.Split("  0 \"root\"");
    EXPECT_EQ(fields[1], "root");
    ExpectIndexError([&] { (void)fields[2]; }, "List index out of bounds (2)");
    ExpectIndexError([&] { (void)fields[-1]; }, "List index out of bounds (-1)");
}

}  // namespace
}  // namespace kzmv
