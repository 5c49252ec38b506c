#pragma once
// What each motor writes at settings 0, 127 and 255, as the values print to 7 significant
// digits ("%.7g"), worked out by hand from ((s - 127) / 128) * pi/2 and each motor's formula.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "figure/motor_channel/motor_channel.h"

namespace kzmv::motor_test {

struct MotorCase {
    const char* name;
    int motor;
    TMotorChannel channel;
    int bone;       // joint rows only
    int component;  // joint rows: 0 = x, 1 = y, 2 = z; position rows: the axis
    const char* at0;
    const char* at127;
    const char* at255;
};

constexpr TMotorChannel J = TMotorChannel::mcJoint;
constexpr TMotorChannel P = TMotorChannel::mcPosition;

inline constexpr MotorCase JointAndPositionCases[] = {
    {"0 right lower arm y -v", 0, J, 21, 1, "1.558524", "-0", "-1.570796"},
    {"1 right upper arm z v+H", 1, J, 20, 2, "0.01227184", "1.570796", "3.141593"},
    {"2 right shoulder root x 2v", 2, J, 19, 0, "-3.117049", "0", "3.141593"},
    {"3 upper body x v", 3, J, 13, 0, "-1.558524", "0", "1.570796"},
    {"5 right lower leg y v", 5, J, 11, 1, "-1.558524", "0", "1.570796"},
    {"6 right upper leg z v", 6, J, 10, 2, "-1.558524", "0", "1.570796"},
    {"7 right hip root x v", 7, J, 8, 0, "-1.558524", "0", "1.570796"},
    {"8 left lower arm y v", 8, J, 17, 1, "-1.558524", "0", "1.570796"},
    {"9 left upper arm z -H-v", 9, J, 16, 2, "-0.01227184", "-1.570796", "-3.141593"},
    {"10 left shoulder root x 2v", 10, J, 15, 0, "-3.117049", "0", "3.141593"},
    {"11 head x v", 11, J, 25, 0, "-1.558524", "0", "1.570796"},
    {"12 head y v", 12, J, 25, 1, "-1.558524", "0", "1.570796"},
    {"13 left lower leg y -v", 13, J, 6, 1, "1.558524", "-0", "-1.570796"},
    {"14 left upper leg z v", 14, J, 5, 2, "-1.558524", "0", "1.570796"},
    {"15 left hip root x v", 15, J, 3, 0, "-1.558524", "0", "1.570796"},
    {"16 position X", 16, P, 0, 0, "-254", "0", "256"},
    {"17 position Y", 17, P, 0, 1, "-254", "0", "256"},
    {"18 position Z", 18, P, 0, 2, "-254", "0", "256"},
    {"19 root x 2v", 19, J, 1, 0, "-3.117049", "0", "3.141593"},
    {"20 root y 2v", 20, J, 1, 1, "-3.117049", "0", "3.141593"},
    {"21 root z 2v", 21, J, 1, 2, "-3.117049", "0", "3.141593"},
};

inline constexpr int TableSettings[] = {0, 127, 255};

inline const char* PrintedAt(const MotorCase& c, int setting) {
    return setting == 0 ? c.at0 : setting == 127 ? c.at127 : c.at255;
}

// pi/2 and pi as singles (the floats nearest to them).
constexpr float HalfPiSingle = 0x1.921fb6p+0f;
constexpr float PiSingle = 0x1.921fb6p+1f;

// The value must print as the table shows it; the values that must be exact (zeros with their
// sign, pi/2 and pi as singles) are also compared exactly.
inline void ExpectPrinted(float actual, const std::string& printed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(actual));
    EXPECT_EQ(text, printed);
    if (printed == "0") {
        EXPECT_EQ(actual, 0.0f);
        EXPECT_FALSE(std::signbit(actual));
    } else if (printed == "-0") {
        EXPECT_EQ(actual, 0.0f);
        EXPECT_TRUE(std::signbit(actual));
    } else if (printed == "1.570796") {
        EXPECT_EQ(actual, HalfPiSingle);
    } else if (printed == "-1.570796") {
        EXPECT_EQ(actual, -HalfPiSingle);
    } else if (printed == "3.141593") {
        EXPECT_EQ(actual, PiSingle);
    } else if (printed == "-3.141593") {
        EXPECT_EQ(actual, -PiSingle);
    }
}

}  // namespace kzmv::motor_test
