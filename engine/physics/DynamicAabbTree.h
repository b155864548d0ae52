#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/physics/Aabb.h"
#include "engine/physics/Geometry.h"

namespace engine {

// The broad phase: a balanced binary tree of boxes. Leaves hold a user id and a box fattened
// by a margin, so that an object that moves a little stays where it is in the tree; inner
// nodes hold the union of their children. Queries cost about log(n) plus the hits, however
// the objects are spread. A grid along z would serve the track alone but needs a cell size
// tuned to it; the tree takes the magnet's 40-unit box, long rays and compact menu scenes as
// they come, and a shift of the whole world only refits the leaves. Nodes live in one vector and are recycled, so a warmed-up tree never allocates.
class DynamicAabbTree {
public:
    static constexpr int32_t k_Null = -1;

    explicit DynamicAabbTree(float margin = 0.2f) : m_Margin(margin) {}

    // Adds a leaf for `bounds`; returns the leaf's id.
    int32_t Insert(const Aabb& bounds, int32_t userId);
    void Remove(int32_t leaf);
    // Follows a leaf's object to new bounds. The tree changes only when the object left its
    // fattened box, or shrank well inside it; returns whether it did.
    bool Move(int32_t leaf, const Aabb& bounds);

    int32_t UserId(int32_t leaf) const { return m_Nodes[leaf].userId; }
    const Aabb& FatBounds(int32_t leaf) const { return m_Nodes[leaf].box; }

    // Calls visit(userId) for every leaf whose fat box overlaps `box`; visit returns false to stop.
    template <class Visit>
    void Query(const Aabb& box, Visit&& visit) const;
    // Calls visit(userId, maxDistance) for every leaf whose fat box the ray passes through within
    // the current maximum; visit returns the new maximum (the distance of a nearer hit), and a
    // negative value stops the walk.
    template <class Visit>
    void Raycast(const Ray& ray, float maxDistance, Visit&& visit) const;

    int height() const { return m_Root == k_Null ? 0 : m_Nodes[m_Root].height; }
    size_t leafCount() const { return m_LeafCount; }
    // Checks links, heights, containment and the leaf count; for tests.
    bool IsValid() const;

private:
    struct Node {
        Aabb box;
        int32_t parent = k_Null;  // next free node while on the free list
        int32_t left = k_Null;
        int32_t right = k_Null;
        int32_t height = 0;  // 0 for leaves; -1 while free
        int32_t userId = -1;
        bool isLeaf() const { return left == k_Null; }
    };

    // The walk keeps pending nodes in a fixed stack. A balanced tree of height h needs at
    // most h + 1 entries, and a height of 100 would take far more leaves than memory holds.
    static constexpr size_t k_StackSize = 128;
    using Stack = std::array<int32_t, k_StackSize>;
    static void Push(Stack& stack, size_t& size, int32_t node) {
        if (size == k_StackSize) throw std::logic_error("DynamicAabbTree walk stack overflow");
        stack[size++] = node;
    }

    int32_t Allocate();
    void Free(int32_t node);
    void InsertLeaf(int32_t leaf);
    void RemoveLeaf(int32_t leaf);
    int32_t Balance(int32_t node);
    int32_t Lift(int32_t node, int32_t Node::*side, int32_t Node::*other);
    void RefitUpwards(int32_t node);
    int CheckSubtree(int32_t node, int32_t parent, size_t& leaves) const;
    // Walks the nodes whose box `enters` accepts, depth first, and calls onLeaf(userId) for
    // each leaf it reaches; onLeaf returns false to stop.
    template <class Enters, class OnLeaf>
    void Walk(Enters&& enters, OnLeaf&& onLeaf) const;

    std::vector<Node> m_Nodes;
    int32_t m_Root = k_Null;
    int32_t m_FreeList = k_Null;
    size_t m_LeafCount = 0;
    float m_Margin;
};

template <class Enters, class OnLeaf>
void DynamicAabbTree::Walk(Enters&& enters, OnLeaf&& onLeaf) const {
    if (m_Root == k_Null) return;
    Stack stack;
    size_t size = 0;
    Push(stack, size, m_Root);
    while (size > 0) {
        const Node& node = m_Nodes[stack[--size]];
        if (!enters(node.box)) continue;
        if (node.isLeaf()) {
            if (!onLeaf(node.userId)) return;
        } else {
            Push(stack, size, node.left);
            Push(stack, size, node.right);
        }
    }
}

template <class Visit>
void DynamicAabbTree::Query(const Aabb& box, Visit&& visit) const {
    Walk([&](const Aabb& bounds) { return bounds.Overlaps(box); },
         [&](int32_t userId) { return static_cast<bool>(visit(userId)); });
}

template <class Visit>
void DynamicAabbTree::Raycast(const Ray& ray, float maxDistance, Visit&& visit) const {
    Walk([&](const Aabb& bounds) { return RayTouches(ray, maxDistance, bounds); },
         [&](int32_t userId) {
             const float next = visit(userId, maxDistance);
             if (next < 0.0f) return false;
             if (next < maxDistance) maxDistance = next;
             return true;
         });
}

}  // namespace engine
