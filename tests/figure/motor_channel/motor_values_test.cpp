// The channel's arithmetic without a skeleton: the angle of a setting, the face step, the
// position offset and the motor table.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "figure/motor_channel/motor_channel.h"
#include "tests/figure/motor_channel/motor_table_cases.h"

namespace kzmv {
namespace {

using motor_test::ExpectPrinted;
using motor_test::JointAndPositionCases;
using motor_test::PrintedAt;
using motor_test::TableSettings;

using UInt128 = unsigned __int128;

// Counts how many right shifts it takes to reach zero, which is the position of the highest set
// bit: 0 gives 0, 1 gives 1, 0xFF gives 8.
int BitWidth(UInt128 value) {
    int width = 0;
    for (; value != 0; value >>= 1) ++width;
    return width;
}

// Rounds mantissa * 2^exponent to `bits` significant bits, to nearest with ties to even.
void RoundToSignificantBits(UInt128& mantissa, int& exponent, int bits) {
    // drop is how many low bits lie beyond the wanted width; a 70-bit product rounded to 64 bits
    // drops 6, and a value already narrow enough is left as it is.
    const int drop = BitWidth(mantissa) - bits;
    if (drop <= 0) return;
    UInt128 kept = mantissa >> drop;
    const UInt128 rest = mantissa & ((UInt128{1} << drop) - 1);
    // half is the weight of the highest dropped bit: a remainder above it rounds up, and a
    // remainder equal to it rounds up only when the kept part is odd, which is ties to even.
    const UInt128 half = UInt128{1} << (drop - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    mantissa = kept;
    exponent += drop;
}

// d * pi/2 / 128 worked out in integers: pi/2 in extended precision is exactly
// 0xC90FDAA22168C235 * 2^-63, so the product is |d| * 0xC90FDAA22168C235 * 2^-70, rounded first
// to the 64-bit significand of extended precision, then to the 24 bits of a single.
float ExactAngle(std::int64_t setting) {
    // d is taken in 64 bits so the subtraction cannot overflow here; the next line then folds it
    // back into the range that 32-bit wrapping would give.
    std::int64_t d = setting - 127;
    // For INT32_MIN, d = -2147483775, and adding 2^32 gives 2147483521; for INT32_MIN + 126, d =
    // -2^31 - 1 wraps to 2^31 - 1.
    if (d < std::numeric_limits<std::int32_t>::min()) d += std::int64_t{1} << 32;  // 32-bit wrap
    // The centre returns +0 directly, so its sign is positive; every other path rounds a non-zero
    // magnitude.
    if (d == 0) return 0.0f;
    // Rounding works on the magnitude, and the sign goes back on at the end, so a setting and its
    // mirror about 127 give opposite values.
    UInt128 mantissa = static_cast<UInt128>(d < 0 ? -d : d) * UInt128{0xC90FDAA22168C235u};
    // -63 from the scale of pi/2 plus -7 for the division by 128; for d = 128, the product is
    // exactly pi/2 in extended precision.
    int exponent = -70;
    RoundToSignificantBits(mantissa, exponent, 64);
    // Two roundings in a row, as the value would round when computed in extended precision and
    // then stored as a single.
    RoundToSignificantBits(mantissa, exponent, 24);
    // The mantissa now fits in a single's significand, so the conversion and the scaling by a
    // power of two add no further rounding.
    const float magnitude = std::ldexp(static_cast<float>(mantissa), exponent);
    return d < 0 ? -magnitude : magnitude;
}

// EXPECT_EQ counts +0 and -0 as equal, so the sign bit is compared on its own.
void ExpectSameFloat(float actual, float expected) {
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(std::signbit(actual), std::signbit(expected));
}

TEST(SettingToAngle, MatchesExactComputationForEverySetting) {
    for (std::int32_t s = 0; s <= 255; ++s) {
        SCOPED_TRACE(s);
        ExpectSameFloat(SettingToAngle(s), ExactAngle(s));
    }
}

// ExactAngle models the 32-bit wrap of setting - 127, so the two INT32_MIN cases check that the
// wrap, not a clamp, decides the angle.
TEST(SettingToAngle, OutOfRangeSettingsAreNotClamped) {
    const std::int32_t settings[] = {256,
                                     300,
                                     1000,
                                     -1,
                                     -1000,
                                     123456789,
                                     std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::min() + 126};
    for (std::int32_t s : settings) {
        SCOPED_TRACE(s);
        ExpectSameFloat(SettingToAngle(s), ExactAngle(s));
    }
}

TEST(SettingToAngle, KnownValues) {
    struct Case {
        const char* name;
        std::int32_t setting;
        float expected;
    };
    // 383 is d = 256, twice pi/2; -1 is d = -128.
    const Case cases[] = {
        {"centre is +0", 127, 0.0f},
        {"255 is pi/2 as single", 255, motor_test::HalfPiSingle},
        {"-1 is -pi/2 as single", -1, -motor_test::HalfPiSingle},
        {"383 is pi as single", 383, motor_test::PiSingle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameFloat(SettingToAngle(c.setting), c.expected);
    }
    // 300: (173 / 128) * pi/2 = 1.3515625 * 1.5707963 = 2.1230295
    EXPECT_NEAR(SettingToAngle(300), 2.1230295f, 1e-6f);
    // One step is pi/256 (0.703125 degrees).
    EXPECT_NEAR(SettingToAngle(128) - SettingToAngle(127), 0.01227185f, 1e-7f);
}

TEST(HalfPiConstant, IsPiOverTwoInExtendedPrecision) {
    // 0xC90FDAA22168C235 * 2^-63, the 64-bit significand of pi/2 rounded to nearest.
    const long double expected = std::ldexp(static_cast<long double>(0xC90FDAA22168C235u), -63);
    EXPECT_EQ(HalfPi, expected);
}

// r for every setting 0..255, from the table of setting ranges.
int ExpectedFaceStep(int s) {
    // Each range is round(|s - 127| / 32) with ties to even: 111 is 16/32 = 0.5, giving 0, while
    // 110 is 17/32, giving 1.
    if (s >= 111 && s <= 143) return 0;
    if ((s >= 80 && s <= 110) || (s >= 144 && s <= 174)) return 1;
    // Both ends of these ranges are ties that round to 2: 47 is 80/32 = 2.5, and 79 is 48/32 =
    // 1.5.
    if ((s >= 47 && s <= 79) || (s >= 175 && s <= 207)) return 2;
    if ((s >= 16 && s <= 46) || (s >= 208 && s <= 238)) return 3;
    return 4;
}

TEST(FaceStep, SettingRanges) {
    for (int s = 0; s <= 255; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(FaceStep(s), ExpectedFaceStep(s));
    }
}

TEST(FaceStep, TiesRoundToEvenAndLargeSettings) {
    struct Case {
        const char* name;
        std::int32_t setting;
        std::int32_t expected;
    };
    // Outside 0..255 the step grows past 4 without a clamp; INT32_MAX - 127 = 2^31 - 128, and
    // divided by 32 that is 67108860, while INT32_MIN as |d| stays negative, giving -2^26.
    const Case cases[] = {
        {"|d| 16 below: 0.5 -> 0", 111, 0},
        {"|d| 16 above: 0.5 -> 0", 143, 0},
        {"|d| 48 below: 1.5 -> 2", 79, 2},
        {"|d| 48 above: 1.5 -> 2", 175, 2},
        {"|d| 80 below: 2.5 -> 2", 47, 2},
        {"|d| 80 above: 2.5 -> 2", 207, 2},
        {"|d| 112 below: 3.5 -> 4", 15, 4},
        {"|d| 112 above: 3.5 -> 4", 239, 4},
        {"just past a tie: 17/32 -> 1", 144, 1},
        {"400: 273/32 = 8.53 -> 9", 400, 9},
        {"300: 173/32 = 5.41 -> 5", 300, 5},
        {"-1000: 1127/32 = 35.2 -> 35", -1000, 35},
        {"largest: (2^31 - 128)/32", std::numeric_limits<std::int32_t>::max(), 67108860},
        {"|INT32_MIN| wraps to itself", std::numeric_limits<std::int32_t>::min() + 127, -67108864},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FaceStep(c.setting), c.expected);
    }
}

TEST(PositionOffset, TwiceTheCentredSettingInWrappingArithmetic) {
    struct Case {
        const char* name;
        std::int32_t setting;
        float expected;
    };
    // The offset is 2 * (s - 127): 0 gives -254. INT32_MIN - 127 wraps to 2147483521, and doubling
    // that wraps again, to -254.
    const Case cases[] = {
        {"0", 0, -254.0f},
        {"centre", 127, 0.0f},
        {"255 gives 256", 255, 256.0f},
        {"300", 300, 346.0f},
        {"-1000", -1000, -2254.0f},
        {"INT32_MIN wraps twice", std::numeric_limits<std::int32_t>::min(), -254.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameFloat(PositionOffset(c.setting), c.expected);
    }
}

TEST(MotorTable, RowsAndValuesAtTableSettings) {
    for (const auto& c : JointAndPositionCases) {
        SCOPED_TRACE(c.name);
        const TMotorRow& row = MotorTable[static_cast<std::size_t>(c.motor)];
        // ASSERT ends the whole test on a channel mismatch, before the fields that mean something
        // else on another channel are read.
        ASSERT_EQ(row.Channel, c.channel);
        EXPECT_EQ(row.Component, c.component);
        if (c.channel == TMotorChannel::mcJoint) {
            // Position rows carry 0 as a placeholder bone, so the bone is checked only for joint
            // rows.
            EXPECT_EQ(row.BoneIndex, c.bone);
        }
        for (int s : TableSettings) {
            SCOPED_TRACE(s);
            // Joint rows apply the row's formula to the angle of the setting; position rows use
            // the raw setting's offset.
            const float value =
                c.channel == TMotorChannel::mcJoint ? JointValue(row.Formula, SettingToAngle(s)) : PositionOffset(s);
            ExpectPrinted(value, PrintedAt(c, s));
        }
    }
}

TEST(MotorTable, MotorsWithoutJointOrPosition) {
    const struct {
        int motor;
        TMotorChannel channel;
    } cases[] = {{4, TMotorChannel::mcNothing},
                 {22, TMotorChannel::mcNothing},
                 {23, TMotorChannel::mcNothing},
                 {24, TMotorChannel::mcFaceBase},
                 {25, TMotorChannel::mcFaceStrip}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.motor);
        // Only the channel is checked for these motors; they have no printed values in the table.
        EXPECT_EQ(MotorTable[static_cast<std::size_t>(c.motor)].Channel, c.channel);
    }
}

TEST(JointValue, FormulasRoundOnceFromExtendedPrecision) {
    // v + H for v = pi/2 as single: 1.5707963705... + 1.5707963267... = 3.14159269...,
    // nearer to pi as single (3.14159274) than to the single below (3.14159250).
    EXPECT_EQ(JointValue(TJointFormula::jfPlusHalfPi, motor_test::HalfPiSingle), motor_test::PiSingle);
    // The mirror of the case above: -H - v with v = pi/2 as a single rounds to -pi as a single.
    EXPECT_EQ(JointValue(TJointFormula::jfMinusHalfPiMinus, motor_test::HalfPiSingle), -motor_test::PiSingle);
    // A sign flip: +0 becomes -0, and -H - 0 is exactly -H rounded.
    EXPECT_TRUE(std::signbit(JointValue(TJointFormula::jfNegated, 0.0f)));
    EXPECT_EQ(JointValue(TJointFormula::jfMinusHalfPiMinus, 0.0f), -motor_test::HalfPiSingle);
    // Doubling and the plain angle are exact for these inputs, so the results are compared
    // exactly.
    EXPECT_EQ(JointValue(TJointFormula::jfDoubled, 1.25f), 2.5f);
    EXPECT_EQ(JointValue(TJointFormula::jfAngle, -0.75f), -0.75f);
}

}  // namespace
}  // namespace kzmv
