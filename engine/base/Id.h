#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

// The id of something that is not an object (objects are named by Handle<T>): a started
// routine, a playing voice, a listener, a log sink. `Tag` only keeps the kinds apart, so a
// voice id cannot be handed to a routine call. 0 is no id; owners hand out 1, 2, 3, ...
template <class Tag>
class Id {
public:
    constexpr Id() = default;
    constexpr explicit Id(uint64_t value) : m_Value(value) {}

    constexpr uint64_t value() const { return m_Value; }
    constexpr explicit operator bool() const { return m_Value != 0; }

    friend constexpr bool operator==(Id, Id) = default;
    friend constexpr auto operator<=>(Id, Id) = default;

private:
    uint64_t m_Value = 0;
};

// Listeners of an event (UI events, animator events).
using ListenerId = Id<struct ListenerTag>;

}  // namespace engine

template <class Tag>
struct std::hash<engine::Id<Tag>> {
    size_t operator()(engine::Id<Tag> id) const noexcept { return std::hash<uint64_t>{}(id.value()); }
};
