// Appending poses to a motion text, as the panel writes motions.
#include <gtest/gtest.h>

#include "motion_files/motion_editing.h"

namespace kzmv {
namespace {

TObservedPose Pose(std::initializer_list<std::pair<int, std::int32_t>> settings) {
    TObservedPose pose;
    for (const auto& [motor, setting] : settings) pose[std::size_t(motor)] = setting;
    return pose;
}

TEST(MotionEditing, PosesBecomeKeysOfWhatChanged) {
    struct Case {
        const char* name;
        std::string text;
        TObservedPose pose;
        std::int32_t gap;
        std::string result;
    };
    const Case cases[] = {
        {"the first key of an empty text", "", Pose({{1, 0}, {2, 191}}), 500, "0       1 0 2 191\n"},
        {"the first key after comments and a rate", "# mine\nrate 20", Pose({{12, 90}}), 500,
         "# mine\nrate 20\n0       12 90\n"},
        {"only what changed", "0 1 0 2 191\n", Pose({{1, 0}, {2, 150}, {3, 7}}), 250,
         "0 1 0 2 191\n250     2 150 3 7\n"},
        {"against the pose reached at the end", "0 1 0\n100 2 5\n", Pose({{1, 0}, {2, 5}}), 1000,
         "0 1 0\n100 2 5\n1100\n"},
        {"a gap of nothing is a millisecond", "0 1 0\n", Pose({{1, 9}}), 0, "0 1 0\n1       1 9\n"},
        {"motors the pose leaves alone stay out", "0 1 0\n", Pose({{5, 5}}), 10, "0 1 0\n10      5 5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string result = AppendPoseAsKey(c.text, c.pose, c.gap);
        EXPECT_EQ(result, c.result);
        EXPECT_NO_THROW(ParseMotion(result));
    }
}

TEST(MotionEditing, FaultsNameWhereTheyAre) {
    struct Case {
        const char* name;
        std::string text;
        TObservedPose pose;
        std::int32_t gap;
        std::string message;
    };
    const Case cases[] = {
        {"a fault in the text", "0 1 0\n5 1 999\n", Pose({{1, 1}}), 10,
         "line 2, column 5: setting 999 of motor 1 is outside 0..255"},
        {"a setting a motion cannot hold", "0 1 0\n", Pose({{1, 256}}), 10,
         "line 2, column 1: setting 256 of motor 1 is outside 0..255"},
        {"past 24 hours", "86400000 1 0\n", Pose({{1, 1}}), 10,
         "line 2, column 1: a key 10 ms after the last would be past 24 hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AppendPoseAsKey(c.text, c.pose, c.gap);
            ADD_FAILURE() << "no error";
        } catch (const EMotionFile& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

}  // namespace
}  // namespace kzmv
