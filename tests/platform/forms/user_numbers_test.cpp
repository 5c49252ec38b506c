// Numbers shown to and read from the user follow the user's locale (here German, with a comma);
// the program's own printf and strtod stay locale-free.
#include <cstdio>
#include <cstdlib>

#include "core/exceptions.h"
#include "platform/forms/user_numbers.h"
#include "tests/platform/forms/forms_test_support.h"
#ifdef _WIN32
#include "platform/win32/win32_api.h"
#endif

namespace {
#ifdef _WIN32
// The user's decimal separator set to a comma for this program's run, as the Control Panel
// sets it (a German user's), and put back when the program ends. Wine would also take a German
// locale from LC_ALL, but only once it has rewritten the prefix's settings for it, which a
// program started meanwhile does not wait for.
struct TCommaSeparatorForThisRun {
    TCommaSeparatorForThisRun() {
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, before, 8);
        set = SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, L",") != 0;
    }
    ~TCommaSeparatorForThisRun() {
        if (set) SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, before);
    }
    wchar_t before[8] = L".";
    bool set = false;
};
const TCommaSeparatorForThisRun commaSeparator;
const int GermanUser = commaSeparator.set ? 0 : -1;
#else
// Set before the application exists: the window system reads the user's locale from here.
const int GermanUser = setenv("LC_ALL", "de_DE.UTF-8", 1);
#endif
}  // namespace

namespace kzmv {
namespace {

TEST(UserNumbers, FormatUsesTheUsersDecimalSeparator) {
    ASSERT_EQ(GermanUser, 0);
    struct Case {
        const char* name;
        const char* format;
        long double value;
        const char* expected;
    };
    const Case cases[] = {
        {"frame rate", "%.1f FPS", 12.5L, "12,5 FPS"},
        {"frame rate zero", "%.1f FPS", 0.0L, "0,0 FPS"},
        {"rounds half away from zero", "%.1f FPS", 12.25L, "12,3 FPS"},
        {"carries into a new digit", "%.1f", 99.96L, "100,0"},
        {"default two decimals, percent sign", "%f %%", 1.0L, "1,00 %"},
        {"no decimals", "%.0f", 2.5L, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatUser(c.format, c.value), c.expected);
    }
}

TEST(UserNumbers, FormatFloatWithPattern) {
    struct Case {
        const char* name;
        const char* pattern;
        long double value;
        const char* expected;
    };
    const Case cases[] = {
        {"two decimals", "0.00", 1.5L, "1,50"},
        {"negative", "0.00", -3.14159L, "-3,14"},
        {"tie rounds away from zero", "0.00", 0.125L, "0,13"},
        {"negative tie", "0.00", -0.125L, "-0,13"},
        {"rounds to zero: no sign", "0.00", -0.001L, "0,00"},
        {"tiny", "0.00", 1e-20L, "0,00"},
        {"large", "0.00", 123456.789L, "123456,79"},
        {"whole", "0", 41.5L, "42"},
        {"single converted", "0.00", static_cast<long double>(0.1f), "0,10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatFloatUser(c.pattern, c.value), c.expected);
    }
}

TEST(UserNumbers, ReadsTheUsersDecimalSeparator) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {{"1,5", 1.5}, {" 2,25 ", 2.25}, {"-3,5e2", -350.0}, {"7", 7.0}, {"-0,125", -0.125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(StrToFloatUser(c.text), c.expected);
    }
}

TEST(UserNumbers, RejectsWhatIsNotANumber) {
    for (const char* text : {"1.5", "", "abc", "1.000,5", "1,5x", "1e999"}) {
        SCOPED_TRACE(text);
        try {
            StrToFloatUser(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), std::string("'") + text + "' is not a valid floating point value");
        }
    }
}

TEST(UserNumbers, ProgramsOwnNumbersStayLocaleFree) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 12.5);
    EXPECT_STREQ(text, "12.5");
    EXPECT_EQ(std::strtod("0.25", nullptr), 0.25);
}

}  // namespace
}  // namespace kzmv
