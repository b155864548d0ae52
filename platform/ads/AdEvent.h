#pragma once

#include <functional>
#include <vector>

namespace platform {

// An event of an ad that the game subscribes handlers to; they run in the order they were
// added. A handler may add more (they join from the next raise) or drop the ad itself.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    void Add(Handler handler) { m_Handlers.push_back(std::move(handler)); }
    void Clear() { m_Handlers.clear(); }
    size_t handlerCount() const { return m_Handlers.size(); }

    void Raise(Args... args) const {
        const std::vector<Handler> handlers = m_Handlers;  // the ad may go while they run
        for (const Handler& handler : handlers) handler(args...);
    }

private:
    std::vector<Handler> m_Handlers;
};

}  // namespace platform
