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
// through Run or RunPlanned, which send the values apart from the SQL text, so nothing a
// client sends is ever part of a statement's text. Used by one thread at a time.
class PostgresConnection {
public:
    // Throws StorageError when the server cannot be reached or refuses the login.
    explicit PostgresConnection(const std::string& url);

    // Runs the prepared form of `sql` in `transaction` with `values` bound to $1, $2, ...
    // Prepared once per connection; PostgreSQL then keeps one plan for it once a plan for
    // any values costs no more than those for the values seen (lookups by key, writes).
    template <class... Values>
    pqxx::result Run(pqxx::transaction_base& transaction, const std::string& sql, Values&&... values) {
        return transaction.exec_prepared(Prepared(sql), std::forward<Values>(values)...);
    }

    // As Run, but planned with its values every time: for queries whose best plan depends
    // on them (a page's LIMIT, a tier that may be NULL, a range of ranks). A plan for any
    // values of those sorts the whole board.
    template <class... Values>
    pqxx::result RunPlanned(pqxx::transaction_base& transaction, const std::string& sql, Values&&... values) {
        return transaction.exec_params(sql, std::forward<Values>(values)...);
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
