// Numbers shown to and read from the user follow the user's locale. This program runs under
// a German one (LC_ALL=de_DE.UTF-8, set by the test registration), whose decimal separator is
// a comma.
#include <cstdlib>

#include "tests/figure_window/figure_form_fixture.h"

namespace kzmv::figure_test {
namespace {

using UserLocaleTest = FigureFormTest;

TEST_F(UserLocaleTest, RunsUnderTheGermanLocale) {
    const char* locale = std::getenv("LC_ALL");
    ASSERT_NE(locale, nullptr);
    EXPECT_STREQ(locale, "de_DE.UTF-8");
}

TEST_F(UserLocaleTest, CaptionUsesTheDecimalComma) {
    form->Timer1->OnTimer();
    EXPECT_EQ(form->Caption(), "0,0 FPS");
}

TEST_F(UserLocaleTest, InspectorShowsAndReadsTheDecimalComma) {
    form->SpinEdit1->SetText("14");
    EXPECT_EQ(form->Edit2->Text(), "1,57");
    EXPECT_EQ(form->Edit3->Text(), "-1,57");
    EXPECT_EQ(form->Edit4->Text(), "0,00");

    form->Edit2->SetText("0,5");
    form->Edit3->SetText("-1,25");
    form->Edit4->SetText("2");
    ClickButton1();
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Rotation(14).x, 0.5f);
    EXPECT_EQ(Rotation(14).y, -1.25f);
    EXPECT_EQ(Rotation(14).z, 2.0f);

    // A point is no decimal separator here; nothing is stored.
    form->Edit2->SetText("0.75");
    ClickButton1();
    EXPECT_EQ(Reports(), std::vector<std::string>{"'0.75' is not a valid floating point value"});
    EXPECT_EQ(Rotation(14).x, 0.5f);
}

TEST_F(UserLocaleTest, ModelTextStaysLocaleFree) {
    // The model read under the German locale still has its decimals.
    EXPECT_EQ(form->Actor1->Skeleton().StoredFrames.Count(), 2);
    EXPECT_NEAR(Rotation(19).z, 1.570796f, 1e-6f);
}

}  // namespace
}  // namespace kzmv::figure_test
