#pragma once

// One TCP connection to a loopback server, driven byte by byte: for what no HTTP client
// sends (slow heads, endless chunks, a thousand headers) and for sockets that just sit.

#include <chrono>
#include <string>
#include <string_view>

namespace tarnwick_test {

class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    RawConnection& operator=(RawConnection&&) = delete;

    bool isOpen() const { return m_Socket >= 0; }

    // False once the server has closed or reset the connection.
    bool Send(std::string_view bytes);
    // One whole answer (head and Content-Length body), or what came before the server
    // closed or the time ran out.
    std::string ReadAnswer(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Whether the server closes the connection within the time, reading what comes meanwhile.
    bool ClosesWithin(std::chrono::milliseconds timeout);

    // "HTTP/1.1 413 ..." -> 413; 0 when there is no status line.
    static int Status(const std::string& answer);
    // The lines of the head that name the field (any letter case), as sent.
    static int CountHeader(const std::string& answer, std::string_view name);
    static std::string HeaderValue(const std::string& answer, std::string_view name);
    static std::string Body(const std::string& answer);

private:
    int m_Socket = -1;
    std::string m_Pending;  // bytes after the last answer read
};

}  // namespace tarnwick_test
