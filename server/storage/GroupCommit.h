#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace server {

class SqliteConnection;

// Durable writes at rate: the writes that arrive while one transaction is being committed
// wait, and the next transaction takes all of them at once, so they share one commit and
// one sync of the disk. Every caller still returns only once its own write is committed.
// The first caller that finds no transaction running leads the next one; there is no
// thread of its own.
//
// Each write runs inside a savepoint: a write that throws, or returns false, is undone
// without undoing the others. A commit that fails fails every write of the transaction.
class GroupCommit {
public:
    // Runs on the connection inside the shared transaction; false undoes its own changes.
    using Write = std::function<bool(SqliteConnection&)>;
    // Opens a write transaction for a group, runs `body` on its connection and commits.
    using Transaction = std::function<void(const std::function<void(SqliteConnection&)>& body)>;

    GroupCommit(Transaction transaction, size_t maxGroup);

    // Runs the write and returns once it is committed (or throws what it threw, or what the
    // commit threw). Returns what the write returned.
    bool Run(const Write& write);

    // Sizes of groups committed so far, for the benchmark's figures.
    size_t commits() const;
    size_t writes() const;

private:
    struct Pending {
        explicit Pending(const Write* what) : write(what) {}
        const Write* write;
        std::condition_variable wake;  // its own, so that a commit wakes only those it concerns
        bool done = false;
        bool kept = false;
        std::exception_ptr failure;
    };
    void Lead(std::unique_lock<std::mutex>& lock);

    Transaction m_Transaction;
    size_t m_MaxGroup;
    mutable std::mutex m_Mutex;
    std::deque<Pending*> m_Queue;
    bool m_Leading = false;
    size_t m_Commits = 0;
    size_t m_Writes = 0;
};

}  // namespace server
