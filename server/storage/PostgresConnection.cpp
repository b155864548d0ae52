#include "server/storage/PostgresConnection.h"

#include <functional>

#include <pqxx/except>

#include "server/storage/Storage.h"

namespace server {

PostgresConnection::PostgresConnection(const std::string& url) {
    try {
        m_Connection = std::make_unique<pqxx::connection>(url);
    } catch (const std::exception& e) {
        // libpq's message names the host and the reason, never the password.
        throw StorageError(std::string("cannot connect to PostgreSQL: ") + e.what());
    }
}

bool PostgresConnection::isOpen() const { return m_Connection && m_Connection->is_open(); }

std::string PostgresConnection::Prepared(const std::string& sql) {
    // Named after the text's hash: the same SQL is the same statement on every connection.
    std::string name = "q" + std::to_string(std::hash<std::string>{}(sql));
    if (m_Prepared.insert(name).second) {
        try {
            m_Connection->prepare(name, sql);
        } catch (...) {
            m_Prepared.erase(name);
            throw;
        }
    }
    return name;
}

}  // namespace server
