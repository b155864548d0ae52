#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

// The failed side of a Result: why it failed, in words a log line or a test can show.
// Converts to a Result of any type, so a function returns `Failure("...")` whatever it yields.
struct Failure {
    explicit Failure(std::string why) : message(std::move(why)) {}
    std::string message;
};

namespace detail {

// Tests hand a Result straight to EXPECT_TRUE / ASSERT_TRUE and see its message when it
// failed; this turns it into GoogleTest's assertion result without the engine depending on it.
template <class Assertion>
concept AssertionLike = requires(Assertion result, const std::string& text) {
    Assertion(true);
    result << text;
    result.failure_message();
};

}  // namespace detail

// The outcome of an operation whose failure is expected and handled by its caller on the spot
// (a file that will not read, a field that will not parse, a name that is taken): either a
// value or the message that says why there is none.
template <class T>
class [[nodiscard]] Result {
public:
    template <class U = T>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Failure>)
    Result(U&& value) : m_Value(std::in_place, std::forward<U>(value)) {}
    Result(Failure failure) : m_Error(std::move(failure.message)) {}

    bool ok() const { return m_Value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only on success.
    T& value() & {
        assert(ok());
        return *m_Value;
    }
    const T& value() const& {
        assert(ok());
        return *m_Value;
    }
    T&& value() && {
        assert(ok());
        return std::move(*m_Value);
    }
    const std::string& error() const { return m_Error; }  // empty on success

    template <detail::AssertionLike Assertion>
    operator Assertion() const {
        Assertion result(ok());
        if (!ok()) result << m_Error;
        return result;
    }

private:
    std::optional<T> m_Value;
    std::string m_Error;
};

// An operation that yields nothing but may fail; a default-made one succeeded.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_Ok(false), m_Error(std::move(failure.message)) {}

    bool ok() const { return m_Ok; }
    explicit operator bool() const { return m_Ok; }
    const std::string& error() const { return m_Error; }  // empty on success

    template <detail::AssertionLike Assertion>
    operator Assertion() const {
        Assertion result(m_Ok);
        if (!m_Ok) result << m_Error;
        return result;
    }

private:
    bool m_Ok = true;
    std::string m_Error;
};

}  // namespace engine
