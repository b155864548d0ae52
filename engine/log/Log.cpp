/*
 * Delivers each log line to stderr and to the added sinks, all under one registry mutex, so lines
 * from different threads never interleave. LogCapture is one such sink: its constructor registers
 * a lambda that appends to a shared State, and its query methods read that State under a second
 * mutex. Write takes the registry mutex first and the State mutex inside it; the queries take only
 * the latter.
 */
#include "engine/log/Log.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace engine {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<LogSinkId, Log::Sink> sinks;
    uint64_t nextId = 1;
    bool consoleEnabled = true;
    LogLevel consoleMinimum = LogLevel::Info;
};

// Built on first use, so code that logs during static initialisation still finds a constructed
// registry.
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    Registry& registry = GetRegistry();
    // Copied before locking, which keeps the allocation outside the lock and gives fprintf the
    // terminated string a string_view need not be.
    LogLine line{level, std::string(text)};
    std::lock_guard lock(registry.mutex);
    // Relies on LogLevel being declared in rising severity. The minimum limits the console alone:
    // with Warning set, an Info line still reaches the sinks.
    if (registry.consoleEnabled && level >= registry.consoleMinimum) {
        std::fprintf(stderr, "[%.*s] %s\n", static_cast<int>(ToString(level).size()), ToString(level).data(),
                     line.text.c_str());
    }
    for (auto& [id, sink] : registry.sinks) sink(line);
}

LogSinkId Log::AddSink(Sink sink) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    const LogSinkId id{registry.nextId++};
    registry.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(LogSinkId id) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.sinks.erase(id);
}

void Log::SetConsoleEnabled(bool enabled) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.consoleEnabled = enabled;
}

void Log::SetConsoleMinimumLevel(LogLevel level) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.consoleMinimum = level;
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

// The lambda holds its own reference to the State, not `this`, so it doesn't depend on the
// LogCapture's address.
LogCapture::LogCapture() : m_State(std::make_shared<State>()) {
    auto state = m_State;
    m_SinkId = Log::AddSink([state](const LogLine& line) {
        std::lock_guard lock(state->mutex);
        state->lines.push_back(line);
    });
}

// Waits for a Write in progress, since that holds the registry mutex throughout its sink loop.
LogCapture::~LogCapture() {
    Log::RemoveSink(m_SinkId);
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->lines;
}

// An empty text matches any line, so it then tells whether anything was captured.
bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(m_State->mutex);
    for (const auto& line : m_State->lines)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(m_State->mutex);
    for (const auto& line : m_State->lines)
        if (line.level == level && line.text.find(text) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(m_State->mutex);
    size_t count = 0;
    for (const auto& line : m_State->lines)
        if (line.level == level) ++count;
    return count;
}

void LogCapture::Clear() {
    std::lock_guard lock(m_State->mutex);
    m_State->lines.clear();
}

}  // namespace engine
