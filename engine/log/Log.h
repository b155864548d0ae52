#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Id.h"

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view ToString(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

// Identifies an added sink, for RemoveSink.
using LogSinkId = Id<struct LogSinkTag>;

// The engine's log. Safe to call from any thread; lines reach every sink in order.
class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    using Sink = std::function<void(const LogLine&)>;
    // Adds a sink and returns its id; sinks run under the log's lock, so they must not log.
    static LogSinkId AddSink(Sink sink);
    static void RemoveSink(LogSinkId id);

    // The console sink (stderr) is on by default; tests and the headless runner may quiet it.
    static void SetConsoleEnabled(bool enabled);
    static void SetConsoleMinimumLevel(LogLevel level);
};

// Collects every line written while it lives. Used by tests to assert on messages.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    // True when some line of that level contains the text.
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    size_t Count(LogLevel level) const;
    void Clear();

private:
    struct State;
    std::shared_ptr<State> m_State;
    LogSinkId m_SinkId;
};

}  // namespace engine
