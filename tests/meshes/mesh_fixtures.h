#pragma once
// Small builders shared by the mesh tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "meshes/mesh_objects.h"

namespace kzmv::testing {

// Position i is (i, 0, 0), so a corner's x names the vertex it came from.
inline void FillNumberedPositions(TAffineVectorList& list, int count, float y = 0) {
    for (int i = 0; i < count; ++i) list.AppendXyz(static_cast<float>(i), y, 0);
}

inline void FillIndices(TIntegerList& list, std::initializer_list<int> indices) {
    for (int index : indices) list.Append(index);
}

// The x of every item: the vertex numbers of corners taken from numbered positions.
inline std::vector<float> Xs(const TAffineVectorList& list) {
    std::vector<float> xs;
    for (const TXyz& v : list) xs.push_back(v.x);
    return xs;
}

inline std::vector<int> Values(const TIntegerList& list) { return {list.begin(), list.end()}; }

inline void ExpectXyz(const TXyz& actual, const TXyz& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

}  // namespace kzmv::testing
