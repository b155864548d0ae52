#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

// Base of everything in a scene that others may refer to. Each object owns a slot in a
// process-wide table; a Handle names the slot and its generation, so a handle to a
// destroyed object reads as null instead of dangling.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t slotIndex() const { return m_Slot; }
    uint32_t slotGeneration() const { return m_Generation; }

    // Looks a slot up; null when the object of that generation is gone.
    static Object* Resolve(uint32_t slot, uint32_t generation);
    static size_t LiveCount();

private:
    uint32_t m_Slot;
    uint32_t m_Generation;
};

// A weak reference to an Object (or a subclass): null once the target is destroyed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) {
        if (target) {
            m_Slot = target->slotIndex();
            m_Generation = target->slotGeneration();
        }
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& other) : Handle(other.Get()) {}

    T* Get() const {
        if (m_Generation == 0) return nullptr;
        return static_cast<T*>(Object::Resolve(m_Slot, m_Generation));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& other) const { return m_Slot == other.m_Slot && m_Generation == other.m_Generation; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    void Reset() { m_Generation = 0; }

private:
    uint32_t m_Slot = 0;
    uint32_t m_Generation = 0;  // 0 never names a live object
};

}  // namespace engine
