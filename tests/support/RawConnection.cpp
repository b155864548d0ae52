/*
 * Drives one blocking IPv4 socket to the loopback address and picks HTTP answers apart as plain
 * text. ReadAnswer gathers bytes until a head and its body are complete and leaves the surplus in
 * m_Pending, where the next ReadAnswer starts. The static helpers work on the returned string;
 * ReadAnswer itself uses HeaderValue to learn the body's length.
 */
#include "RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tarnwick_test {

namespace {

using Clock = std::chrono::steady_clock;

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The head's field lines, without the status line.
template <class Visit>
void ForEachField(const std::string& answer, Visit visit) {
    // Without a blank line the whole text counts as the head, so ReadAnswer can pass a head
    // already cut off from its body.
    size_t end = answer.find("\r\n\r\n");
    std::string_view head(answer.data(), end == std::string::npos ? answer.size() : end);
    // Starting at the first line break skips the status line. `at` stays on the break before the
    // current line, hence the + 2 and - 2 around it.
    size_t at = head.find("\r\n");
    while (at != std::string_view::npos) {
        size_t next = head.find("\r\n", at + 2);
        std::string_view line = head.substr(at + 2, next == std::string_view::npos ? std::string_view::npos : next - at - 2);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            visit(line.substr(0, colon), value);
        }
        at = next;
    }
}

}  // namespace

RawConnection::RawConnection(int port) {
    m_Socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_Socket < 0) throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_Socket);
        // The destructor does not run when a constructor throws, so the socket is closed here by
        // hand.
        m_Socket = -1;
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    }
    int on = 1;
    ::setsockopt(m_Socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

RawConnection::~RawConnection() {
    if (m_Socket >= 0) ::close(m_Socket);
}

RawConnection::RawConnection(RawConnection&& other) noexcept
    : m_Socket(other.m_Socket), m_Pending(std::move(other.m_Pending)) {
    // The moved-from object gives up the descriptor; otherwise both destructors would close it.
    other.m_Socket = -1;
}

bool RawConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
        // makes a broken connection an error return instead of a SIGPIPE that ends the program.
        ssize_t sent = ::send(m_Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

std::string RawConnection::ReadAnswer(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string data = std::move(m_Pending);
    m_Pending.clear();
    for (;;) {
        size_t headEnd = data.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            std::string length = HeaderValue(data.substr(0, headEnd + 2), "Content-Length");
            // For "HTTP/1.1 200 OK", "Content-Length: 5" and the body "hello", headEnd is 34 and
            // total is 34 + 4 + 5 = 43. An answer without the field ends at its blank line.
            size_t total = headEnd + 4 + (length.empty() ? 0 : std::stoul(length));
            // An interim "100 Continue" is an answer of its own.
            if (data.size() >= total) {
                m_Pending = data.substr(total);
                return data.substr(0, total);
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // When time runs out the partial bytes go to the caller and are not put back in m_Pending.
        if (left <= 0) return data;
        pollfd wait{m_Socket, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left)) <= 0) return data;
        char chunk[16384];
        ssize_t got = ::recv(m_Socket, chunk, sizeof chunk, 0);
        if (got <= 0) return data;
        data.append(chunk, static_cast<size_t>(got));
    }
}

bool RawConnection::ClosesWithin(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd wait{m_Socket, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left)) <= 0) return false;
        // What is read here is dropped, so a later ReadAnswer does not see it.
        char chunk[16384];
        // Zero is an orderly close and a negative result an error such as a reset; both count as
        // closed.
        if (::recv(m_Socket, chunk, sizeof chunk, 0) <= 0) return true;
    }
}

int RawConnection::Status(const std::string& answer) {
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
    // The code follows the nine characters of "HTTP/1.1 ", so 9 + 3 digits gives the minimum size
    // of 12; atoi stops at the space after it.
    return std::atoi(answer.c_str() + 9);
}

int RawConnection::CountHeader(const std::string& answer, std::string_view name) {
    int count = 0;
    ForEachField(answer, [&](std::string_view field, std::string_view) { count += SameName(field, name); });
    return count;
}

std::string RawConnection::HeaderValue(const std::string& answer, std::string_view name) {
    std::string found;
    ForEachField(answer, [&](std::string_view field, std::string_view value) {
        if (found.empty() && SameName(field, name)) found = value;
    });
    return found;
}

std::string RawConnection::Body(const std::string& answer) {
    size_t headEnd = answer.find("\r\n\r\n");
    return headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4);
}

}  // namespace tarnwick_test
