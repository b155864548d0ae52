#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include <pqxx/connection>
#include <pqxx/result>
#include <pqxx/transaction_base>

namespace server {

// One connection to PostgreSQL with the statements it has prepared. Every query goes
// through Run, which prepares its SQL text once per connection and then only sends the
// values, so nothing a client sends is ever part of a statement's text. Used by one thread
// at a time.
class PostgresConnection {
public:
    // Throws StorageError when the server cannot be reached or refuses the login.
    explicit PostgresConnection(const std::string& url);

    // Runs the prepared form of `sql` in `transaction` with `values` bound to $1, $2, ...
    template <class... Values>
    pqxx::result Run(pqxx::transaction_base& transaction, const std::string& sql, Values&&... values) {
        return transaction.exec_prepared(Prepared(sql), std::forward<Values>(values)...);
    }

    pqxx::connection& raw() { return *m_Connection; }
    bool isOpen() const;

private:
    // The statement's name on this connection, preparing it on first use.
    std::string Prepared(const std::string& sql);

    std::unique_ptr<pqxx::connection> m_Connection;
    std::unordered_set<std::string> m_Prepared;  // names of the statements prepared here
};

}  // namespace server
