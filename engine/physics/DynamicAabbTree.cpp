#include "engine/physics/DynamicAabbTree.h"

#include <algorithm>

namespace engine {

int32_t DynamicAabbTree::Allocate() {
    if (m_FreeList == k_Null) {
        m_Nodes.emplace_back();
        return static_cast<int32_t>(m_Nodes.size() - 1);
    }
    int32_t node = m_FreeList;
    m_FreeList = m_Nodes[node].parent;
    m_Nodes[node] = Node{};
    return node;
}

void DynamicAabbTree::Free(int32_t node) {
    m_Nodes[node].parent = m_FreeList;
    m_Nodes[node].height = -1;
    m_FreeList = node;
}

int32_t DynamicAabbTree::Insert(const Aabb& bounds, int32_t userId) {
    int32_t leaf = Allocate();
    m_Nodes[leaf].box = bounds.Expanded(m_Margin);
    m_Nodes[leaf].userId = userId;
    InsertLeaf(leaf);
    ++m_LeafCount;
    return leaf;
}

void DynamicAabbTree::Remove(int32_t leaf) {
    RemoveLeaf(leaf);
    Free(leaf);
    --m_LeafCount;
}

bool DynamicAabbTree::Move(int32_t leaf, const Aabb& bounds) {
    const Aabb& fat = m_Nodes[leaf].box;
    // A box that shrank (a collider made smaller) is refitted too, or queries around it
    // would keep finding it as a candidate.
    if (fat.Contains(bounds) && bounds.Expanded(4.0f * m_Margin).Contains(fat)) return false;
    RemoveLeaf(leaf);
    m_Nodes[leaf].box = bounds.Expanded(m_Margin);
    InsertLeaf(leaf);
    return true;
}

void DynamicAabbTree::InsertLeaf(int32_t leaf) {
    if (m_Root == k_Null) {
        m_Root = leaf;
        m_Nodes[leaf].parent = k_Null;
        return;
    }

    // Walk down to the sibling that adds the least surface area, the usual cost of a box tree.
    const Aabb leafBox = m_Nodes[leaf].box;
    int32_t index = m_Root;
    while (!m_Nodes[index].isLeaf()) {
        const Node& node = m_Nodes[index];
        float area = node.box.halfArea();
        float combined = node.box.Union(leafBox).halfArea();
        float cost = 2.0f * combined;            // a new parent for this node and the leaf
        float inherited = 2.0f * (combined - area);  // what descending adds to this node
        auto childCost = [&](int32_t child) {
            const Node& c = m_Nodes[child];
            float grown = c.box.Union(leafBox).halfArea();
            return (c.isLeaf() ? grown : grown - c.box.halfArea()) + inherited;
        };
        float leftCost = childCost(node.left);
        float rightCost = childCost(node.right);
        if (cost < leftCost && cost < rightCost) break;
        index = leftCost < rightCost ? node.left : node.right;
    }

    int32_t sibling = index;
    int32_t oldParent = m_Nodes[sibling].parent;
    int32_t newParent = Allocate();  // may move m_Nodes: indices only from here
    m_Nodes[newParent].parent = oldParent;
    m_Nodes[newParent].box = leafBox.Union(m_Nodes[sibling].box);
    m_Nodes[newParent].height = m_Nodes[sibling].height + 1;
    m_Nodes[newParent].left = sibling;
    m_Nodes[newParent].right = leaf;
    m_Nodes[sibling].parent = newParent;
    m_Nodes[leaf].parent = newParent;
    if (oldParent == k_Null) {
        m_Root = newParent;
    } else if (m_Nodes[oldParent].left == sibling) {
        m_Nodes[oldParent].left = newParent;
    } else {
        m_Nodes[oldParent].right = newParent;
    }
    RefitUpwards(m_Nodes[leaf].parent);
}

void DynamicAabbTree::RemoveLeaf(int32_t leaf) {
    if (leaf == m_Root) {
        m_Root = k_Null;
        return;
    }
    int32_t parent = m_Nodes[leaf].parent;
    int32_t grandParent = m_Nodes[parent].parent;
    int32_t sibling = m_Nodes[parent].left == leaf ? m_Nodes[parent].right : m_Nodes[parent].left;
    m_Nodes[sibling].parent = grandParent;
    Free(parent);
    if (grandParent == k_Null) {
        m_Root = sibling;
        return;
    }
    if (m_Nodes[grandParent].left == parent)
        m_Nodes[grandParent].left = sibling;
    else
        m_Nodes[grandParent].right = sibling;
    RefitUpwards(grandParent);
}

void DynamicAabbTree::RefitUpwards(int32_t index) {
    while (index != k_Null) {
        index = Balance(index);
        Node& node = m_Nodes[index];
        const Node& left = m_Nodes[node.left];
        const Node& right = m_Nodes[node.right];
        node.height = 1 + std::max(left.height, right.height);
        node.box = left.box.Union(right.box);
        index = node.parent;
    }
}

// Lifts the taller grandchild when a node's children differ in height by more than one,
// which keeps the tree's height logarithmic however the leaves arrive.
int32_t DynamicAabbTree::Balance(int32_t iA) {
    Node& a = m_Nodes[iA];
    if (a.isLeaf() || a.height < 2) return iA;
    const int32_t balance = m_Nodes[a.right].height - m_Nodes[a.left].height;
    if (balance > 1) return Lift(iA, &Node::right, &Node::left);
    if (balance < -1) return Lift(iA, &Node::left, &Node::right);
    return iA;
}

// Puts a's child on `side` where a was and a under it; the child's taller child stays with
// it, the shorter one takes its place under a, next to a's other child. Returns the child.
int32_t DynamicAabbTree::Lift(int32_t iA, int32_t Node::*side, int32_t Node::*other) {
    Node& a = m_Nodes[iA];
    const int32_t iUp = a.*side;
    Node& up = m_Nodes[iUp];
    const Node& stay = m_Nodes[a.*other];
    const int32_t iF = up.left;
    const int32_t iG = up.right;
    up.left = iA;
    up.parent = a.parent;
    a.parent = iUp;
    if (up.parent == k_Null)
        m_Root = iUp;
    else if (m_Nodes[up.parent].left == iA)
        m_Nodes[up.parent].left = iUp;
    else
        m_Nodes[up.parent].right = iUp;

    const bool keepF = m_Nodes[iF].height > m_Nodes[iG].height;
    const int32_t iKeep = keepF ? iF : iG;
    const int32_t iMoved = keepF ? iG : iF;
    Node& keep = m_Nodes[iKeep];
    Node& moved = m_Nodes[iMoved];
    up.right = iKeep;
    a.*side = iMoved;
    moved.parent = iA;
    a.box = stay.box.Union(moved.box);
    up.box = a.box.Union(keep.box);
    a.height = 1 + std::max(stay.height, moved.height);
    up.height = 1 + std::max(a.height, keep.height);
    return iUp;
}

bool DynamicAabbTree::IsValid() const {
    size_t leaves = 0;
    if (m_Root != k_Null && CheckSubtree(m_Root, k_Null, leaves) < 0) return false;
    return leaves == m_LeafCount;
}

// Returns the subtree's height, or -1 when something is wrong.
int DynamicAabbTree::CheckSubtree(int32_t index, int32_t parent, size_t& leaves) const {
    const Node& node = m_Nodes[index];
    if (node.parent != parent) return -1;
    if (node.isLeaf()) {
        ++leaves;
        return node.right == k_Null && node.height == 0 ? 0 : -1;
    }
    if (node.right == k_Null) return -1;
    int left = CheckSubtree(node.left, index, leaves);
    int right = CheckSubtree(node.right, index, leaves);
    if (left < 0 || right < 0) return -1;
    if (node.height != 1 + std::max(left, right)) return -1;
    if (!node.box.Contains(m_Nodes[node.left].box) || !node.box.Contains(m_Nodes[node.right].box)) return -1;
    return node.height;
}

}  // namespace engine
