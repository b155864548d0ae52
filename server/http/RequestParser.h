#pragma once

#include <cstddef>
#include <cstdint>

#include <boost/beast/http/basic_parser.hpp>

#include "server/http/HttpRequest.h"

namespace server {

// Reads one HTTP/1.1 request into an HttpRequest, refusing what the service never takes
// before it costs memory: too many or too long header fields, a body over the limit (a
// chunked one as its chunks come, not at the end), an encoded body, a transfer coding
// other than chunked. One parser reads one request.
class RequestParser : public boost::beast::http::basic_parser<true> {
public:
    struct Limits {
        size_t maxHeaders = 100;
        size_t maxHeadBytes = 16 * 1024;
        size_t maxBodyBytes = 1 << 20;
    };

    explicit RequestParser(const Limits& limits);

    HttpRequest& request() { return m_Request; }
    // After a failed parse: the status that says why (400, 413, 415, 431, 501).
    int RefusalStatus(boost::beast::error_code error) const;
    // Whether the client waits for "100 Continue" before it sends the body.
    bool expectsContinue() const { return m_ExpectsContinue; }
    int version() const { return m_Version; }  // 11 for HTTP/1.1

private:
    using error_code = boost::beast::error_code;
    using string_view = boost::beast::string_view;

    void on_request_impl(boost::beast::http::verb method, string_view methodText, string_view target, int version,
                         error_code& ec) override;
    void on_response_impl(int, string_view, int, error_code& ec) override;
    void on_field_impl(boost::beast::http::field name, string_view nameText, string_view value,
                       error_code& ec) override;
    void on_header_impl(error_code& ec) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& contentLength, error_code& ec) override;
    size_t on_body_impl(string_view body, error_code& ec) override;
    void on_chunk_header_impl(std::uint64_t size, string_view extensions, error_code& ec) override;
    size_t on_chunk_body_impl(std::uint64_t remain, string_view body, error_code& ec) override;
    void on_finish_impl(error_code& ec) override;

    void Refuse(int status, error_code& ec);

    Limits m_Limits;
    HttpRequest m_Request;
    int m_Refusal = 0;
    bool m_ExpectsContinue = false;
    int m_Version = 11;
};

}  // namespace server
