/*
 * Relays TCP bytes between clients and a loopback server until told to cut them off. One thread
 * accepts clients, dials the server for each and gives the pair its own relay thread, which closes
 * both sockets when it ends. Those threads poll m_Dropping and m_Stopping for their cue to leave,
 * while m_Mutex guards the list of open sockets, so that a cut can shut them down from the
 * caller's thread.
 */
#include "DroppingProxy.h"

#include <algorithm>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick_test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool SendAll(int socket, const char* data, ssize_t size) {
    while (size > 0) {
        ssize_t sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

}  // namespace

DroppingProxy::DroppingProxy(int upstreamPort) : m_UpstreamPort(upstreamPort) {
    m_Listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    if (m_Listener < 0 || ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_Listener, 16) != 0)
        throw std::runtime_error("the proxy cannot listen on 127.0.0.1");
    // Port 0 let the kernel choose, so the real port is read back for url().
    socklen_t length = sizeof address;
    ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    m_Acceptor = std::thread([this] { AcceptLoop(); });
}

DroppingProxy::~DroppingProxy() {
    m_Stopping = true;
    SetDropping(true);
    // The acceptor goes first: it alone adds to m_Relays, so the loop below sees the final list.
    m_Acceptor.join();
    for (auto& relay : m_Relays) relay.join();
    ::close(m_Listener);
}

void DroppingProxy::SetDropping(bool dropping) {
    m_Dropping = dropping;
    if (!dropping) return;
    std::lock_guard lock(m_Mutex);
    // Shutdown wakes a relay blocked in send or recv but leaves the closing to it.
    for (int socket : m_Open) ::shutdown(socket, SHUT_RDWR);
}

void DroppingProxy::AcceptLoop() {
    while (!m_Stopping) {
        pollfd waiting{m_Listener, POLLIN, 0};
        // The 50 ms limit lets the loop notice m_Stopping when no client arrives.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        int client = ::accept(m_Listener, nullptr, nullptr);
        if (client < 0) continue;
        if (m_Dropping) {
            ::close(client);
            continue;
        }
        int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(m_UpstreamPort);
        if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (upstream >= 0) ::close(upstream);
            ::close(client);
            continue;
        }
        std::lock_guard lock(m_Mutex);
        m_Open.push_back(client);
        m_Open.push_back(upstream);
        m_Relays.emplace_back([this, client, upstream] { Relay(client, upstream); });
    }
}

void DroppingProxy::Relay(int client, int upstream) {
    char buffer[16384];
    pollfd ends[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    bool open = true;
    while (open && !m_Dropping) {
        if (::poll(ends, 2, 50) <= 0) continue;
        for (int side = 0; side < 2 && open; ++side) {
            if (!(ends[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t received = ::recv(ends[side].fd, buffer, sizeof buffer, 0);
            // End of stream or an error on either side ends both directions; 1 - side is the other
            // end.
            open = received > 0 && SendAll(ends[1 - side].fd, buffer, received);
        }
    }
    Forget(client);
    Forget(upstream);
}

void DroppingProxy::Forget(int socket) {
    {
        // The socket leaves the list before it is closed, or SetDropping could shut down an
        // unrelated one that got the same number.
        std::lock_guard lock(m_Mutex);
        m_Open.erase(std::remove(m_Open.begin(), m_Open.end(), socket), m_Open.end());
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

}  // namespace tarnwick_test
