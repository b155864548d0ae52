/*
 * Tests the tree that finds boxes by their bounds, without a physics world around it. The first
 * test churns thousands of leaves and then compares the tree's structure, height and query results
 * with a plain list of handles. The second pins down when Move keeps a leaf's enlarged box and
 * when it replaces it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/physics/DynamicAabbTree.h"

using namespace engine;

// Random inserts, moves and removes keep the tree sound and shallow, and a query finds
// exactly the leaves whose fat boxes overlap.
TEST(DynamicAabbTree, StaysValidBalancedAndExactUnderChurn) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> along(0.0f, 2000.0f);
    std::uniform_real_distribution<float> across(-3.0f, 3.0f);
    std::uniform_real_distribution<float> extent(0.1f, 2.0f);
    auto randomBox = [&] {
        glm::vec3 center(across(random), across(random), along(random));
        return Aabb::FromCenterHalfExtents(center, glm::vec3(extent(random), extent(random), extent(random)));
    };

    DynamicAabbTree tree;
    std::vector<int32_t> leaves;  // index = user id; k_Null once removed
    for (int i = 0; i < 2000; ++i) leaves.push_back(tree.Insert(randomBox(), i));
    for (int round = 0; round < 4000; ++round) {
        // The list never changes size: a removed id keeps its slot and is inserted again when next
        // drawn. Of the draws that meet a live leaf, one round in three removes it and the others
        // move it.
        int32_t id = static_cast<int32_t>(random() % leaves.size());
        if (leaves[id] == DynamicAabbTree::k_Null) {
            leaves[id] = tree.Insert(randomBox(), id);
        } else if (round % 3 == 0) {
            tree.Remove(leaves[id]);
            leaves[id] = DynamicAabbTree::k_Null;
        } else {
            tree.Move(leaves[id], randomBox());
        }
    }
    ASSERT_TRUE(tree.IsValid());
    size_t live = std::count_if(leaves.begin(), leaves.end(), [](int32_t l) { return l != DynamicAabbTree::k_Null; });
    EXPECT_EQ(tree.leafCount(), live);
    // For 1024 leaves the limit is 2.5 * 10 = 25, while a tree degraded to a chain would be about
    // a thousand high.
    EXPECT_LE(tree.height(), static_cast<int>(2.5 * std::log2(static_cast<double>(live))));

    for (int q = 0; q < 200; ++q) {
        Aabb query = randomBox();
        std::vector<int32_t> found;
        tree.Query(query, [&](int32_t id) {
            // Returning true lets the query go on to further leaves.
            found.push_back(id);
            return true;
        });
        std::vector<int32_t> expected;
        for (int32_t id = 0; id < static_cast<int32_t>(leaves.size()); ++id)
            if (leaves[id] != DynamicAabbTree::k_Null && tree.FatBounds(leaves[id]).Overlaps(query)) expected.push_back(id);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected) << "query " << q;
    }
}

TEST(DynamicAabbTree, SmallMovesStayInTheFatBox) {
    DynamicAabbTree tree(0.5f);
    int32_t leaf = tree.Insert(Aabb::FromCenterHalfExtents({0, 0, 0}, glm::vec3(3)), 0);
    tree.Insert(Aabb::FromCenterHalfExtents({10, 0, 0}, glm::vec3(1)), 1);
    // With a margin of 0.5 the leaf's box reaches x = 3.5. Moved by 0.3 the new box ends at 3.3
    // and still fits; moved by 0.8 it ends at 3.8 and does not.
    EXPECT_FALSE(tree.Move(leaf, Aabb::FromCenterHalfExtents({0.3f, 0, 0}, glm::vec3(3))));
    EXPECT_TRUE(tree.Move(leaf, Aabb::FromCenterHalfExtents({0.8f, 0, 0}, glm::vec3(3))));
    EXPECT_TRUE(tree.Move(leaf, Aabb::FromCenterHalfExtents({0.8f, 0, 0}, glm::vec3(0.1f)))) << "shrunk well inside";
    EXPECT_TRUE(tree.IsValid());
}
