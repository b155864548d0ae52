#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick_test {

// A relay on 127.0.0.1 in front of a loopback server that can drop every connection on
// demand, the way a phone loses its network in the middle of a request.
class DroppingProxy {
public:
    explicit DroppingProxy(int upstreamPort);
    ~DroppingProxy();
    DroppingProxy(const DroppingProxy&) = delete;
    DroppingProxy& operator=(const DroppingProxy&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_Port); }

    // While dropping, open connections are cut and new ones are closed as soon as they arrive.
    void SetDropping(bool dropping);

private:
    void AcceptLoop();
    void Relay(int client, int upstream);
    void Forget(int socket);

    int m_UpstreamPort;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Dropping{false};
    std::atomic<bool> m_Stopping{false};
    std::mutex m_Mutex;
    std::vector<int> m_Open;  // relayed sockets, both ends
    std::vector<std::thread> m_Relays;
    std::thread m_Acceptor;
};

}  // namespace tarnwick_test
