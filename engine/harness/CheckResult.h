#pragma once

#include <string>
#include <utility>

namespace engine {

// The outcome of a harness step that can fail (a button missing, hidden or covered),
// with a message that says why. Tests can pass it straight to EXPECT_TRUE / ASSERT_TRUE:
// it turns into a GoogleTest assertion result that carries the message, without this
// library depending on GoogleTest.
class CheckResult {
public:
    static CheckResult Ok() { return CheckResult(true, {}); }
    static CheckResult Failure(std::string message) { return CheckResult(false, std::move(message)); }

    explicit operator bool() const { return m_Ok; }
    const std::string& message() const { return m_Message; }

    template <class Assertion>
        requires requires(Assertion result, const std::string& text) {
            Assertion(true);
            result << text;
            result.failure_message();
        }
    operator Assertion() const {
        Assertion result(m_Ok);
        if (!m_Ok) result << m_Message;
        return result;
    }

private:
    CheckResult(bool ok, std::string message) : m_Ok(ok), m_Message(std::move(message)) {}
    bool m_Ok;
    std::string m_Message;
};

}  // namespace engine
