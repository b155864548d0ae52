#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

namespace engine {

class Component;

// Told when a component joins or leaves a list; physics keeps its broad phase in step this way.
class IComponentListWatcher {
public:
    virtual ~IComponentListWatcher() = default;
    virtual void OnListed(Component& component) = 0;
    virtual void OnUnlisted(Component& component) = 0;
};

// The live components of one listed type, in no particular order: leaving moves the last
// entry into the hole, so joining and leaving cost O(1) and allocate nothing once the list
// has grown. A component keeps its own index, so it needs no search to leave.
class ComponentList {
public:
    void Add(Component& component);
    void Remove(Component& component);
    const std::vector<Component*>& items() const { return m_Items; }
    void SetWatcher(IComponentListWatcher* watcher) { m_Watcher = watcher; }

    static constexpr size_t k_NotListed = static_cast<size_t>(-1);

private:
    std::vector<Component*> m_Items;
    IComponentListWatcher* m_Watcher = nullptr;
};

// The kind number of a listed type: one per type for the whole process, handed out on first use.
int NextComponentListKind();
template <class T>
int ComponentListKind() {
    static const int kind = NextComponentListKind();
    return kind;
}

// A type is listed when it names itself as `ListedAs`; its subclasses join its list.
template <class T>
concept ListedComponent = requires { typename T::ListedAs; };

// The live components of a listed type, read as T*. Walking it while components join or
// leave is memory-safe but may skip or repeat an entry; copy it first for that.
template <class T>
class ComponentView {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T*;

        Iterator() = default;
        Iterator(const std::vector<Component*>* items, size_t index) : m_Items(items), m_Index(index) {}
        T* operator*() const { return static_cast<T*>((*m_Items)[m_Index]); }
        Iterator& operator++() {
            ++m_Index;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++m_Index;
            return before;
        }
        // The end is wherever the list ends now, so a list that shrank mid-walk is not overrun.
        bool operator==(const Iterator& other) const { return atEnd() == other.atEnd() && (atEnd() || m_Index == other.m_Index); }

    private:
        bool atEnd() const { return !m_Items || m_Index >= m_Items->size(); }

        const std::vector<Component*>* m_Items = nullptr;
        size_t m_Index = 0;
    };

    explicit ComponentView(const std::vector<Component*>* items) : m_Items(items) {}

    size_t size() const { return m_Items ? m_Items->size() : 0; }
    bool empty() const { return size() == 0; }
    T* operator[](size_t index) const { return static_cast<T*>((*m_Items)[index]); }
    Iterator begin() const { return {m_Items, 0}; }
    Iterator end() const { return {}; }

private:
    const std::vector<Component*>* m_Items;  // null while the type has no list yet
};

}  // namespace engine
