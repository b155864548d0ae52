/*
 * Fills m_Request from the hooks Beast's basic_parser calls as it reads: the request line, each
 * field, the finished head, then the body whole or in chunks. A hook that sets an error code ends
 * the parse. Where the code alone can't tell the HTTP status, Refuse keeps it in m_Refusal for
 * RefusalStatus to read afterwards.
 */
#include "server/http/RequestParser.h"

#include <boost/beast/http/error.hpp>

namespace server {

namespace http = boost::beast::http;

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Every coding of a comma-separated list is the given one ("identity", "chunked").
bool OnlyCoding(std::string_view list, std::string_view coding) {
    // Stays false for an empty value or bare commas, so a list that names no coding is not
    // accepted.
    bool any = false;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = Trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (item.empty()) continue;
        if (!HttpHeaders::NamesEqual(item, coding)) return false;
        any = true;
    }
    return any;
}

}  // namespace

RequestParser::RequestParser(const Limits& limits) : m_Limits(limits) {
    header_limit(static_cast<std::uint32_t>(limits.maxHeadBytes));
    body_limit(limits.maxBodyBytes);
}

int RequestParser::RefusalStatus(error_code error) const {
    // A status set by Refuse goes first, as the bad_value beside it would come out as a plain 400.
    if (m_Refusal != 0) return m_Refusal;
    if (error == http::error::header_limit) return 431;
    if (error == http::error::body_limit) return 413;
    return 400;
}

void RequestParser::Refuse(int status, error_code& ec) {
    m_Refusal = status;
    ec = http::error::bad_value;
}

// The version is major times ten plus minor: 10 is HTTP/1.0, and anything older is refused.
void RequestParser::on_request_impl(http::verb, string_view methodText, string_view target, int version,
                                    error_code& ec) {
    // Only origin-form targets ("/path?query"): the service is nobody's proxy.
    if (target.empty() || target.front() != '/' || version < 10) return Refuse(400, ec);
    m_Version = version;
    m_Request.method.assign(methodText.data(), methodText.size());
    m_Request.SetTarget(std::string_view(target.data(), target.size()));
}

void RequestParser::on_response_impl(int, string_view, int, error_code& ec) { ec = http::error::bad_method; }

void RequestParser::on_field_impl(http::field name, string_view nameText, string_view value, error_code& ec) {
    // Checked before storing: with the default limit of 100, the 101st field is refused.
    if (m_Request.headers.size() >= m_Limits.maxHeaders) return Refuse(431, ec);
    if (name == http::field::expect && HttpHeaders::NamesEqual(Trim({value.data(), value.size()}), "100-continue"))
        m_ExpectsContinue = true;
    m_Request.headers.Add(std::string(nameText.data(), nameText.size()), std::string(value.data(), value.size()));
}

void RequestParser::on_header_impl(error_code& ec) {
    const HttpHeaders& headers = m_Request.headers;
    // The game's clients send bodies as they are; an inflated body would dodge the limit.
    for (const auto& [name, value] : headers)
        if (HttpHeaders::NamesEqual(name, "Content-Encoding") && !OnlyCoding(value, "identity")) return Refuse(415, ec);
    if (const std::string* coding = headers.Find("Transfer-Encoding")) {
        // OnlyCoding accepts "chunked, chunked" and "chunked,", hence the comma test; Count
        // catches a list split over several fields.
        if (headers.Count("Transfer-Encoding") != 1 || !OnlyCoding(*coding, "chunked") || coding->find(',') != std::string::npos)
            return Refuse(501, ec);
        if (headers.Find("Content-Length")) return Refuse(400, ec);  // which one frames the body is ambiguous
    }
}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& contentLength, error_code& ec) {
    if (contentLength && *contentLength > m_Limits.maxBodyBytes) {
        ec = http::error::body_limit;
        return;
    }
    // Reserving after the limit check keeps a client's claimed length from allocating more than
    // maxBodyBytes.
    if (contentLength) m_Request.body.reserve(static_cast<size_t>(*contentLength));
}

size_t RequestParser::on_body_impl(string_view body, error_code& ec) {
    // A chunked body announces no total, so the sum is checked at each piece, before appending;
    // the stored body thus stays within the limit.
    if (m_Request.body.size() + body.size() > m_Limits.maxBodyBytes) {
        ec = http::error::body_limit;
        return 0;
    }
    m_Request.body.append(body.data(), body.size());
    return body.size();
}

// The subtraction can't wrap, since on_body_impl holds the body within the limit, while adding a
// huge size could. With a limit of 1000 and 900 bytes held, a chunk of 100 passes and one of 101
// is refused.
void RequestParser::on_chunk_header_impl(std::uint64_t size, string_view, error_code& ec) {
    // A chunk that would end past the limit is refused on its header, before its bytes come.
    if (size > m_Limits.maxBodyBytes - m_Request.body.size()) ec = http::error::body_limit;
}

size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) {
    return on_body_impl(body, ec);
}

void RequestParser::on_finish_impl(error_code&) {}

}  // namespace server
