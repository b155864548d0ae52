/*
 * Gathers writes from many threads into shared transactions. Run queues a Pending on its own
 * stack, then either leads a group or sleeps until a leader marks it done. Lead takes writes from
 * the front of the queue, runs them with the mutex released, and hands each result back through
 * its Pending. m_Leading keeps it to one transaction at a time.
 */
#include "server/storage/GroupCommit.h"

#include <algorithm>

#include "server/storage/SqliteConnection.h"

namespace server {

GroupCommit::GroupCommit(Transaction transaction, size_t maxGroup)
    : m_Transaction(std::move(transaction)), m_MaxGroup(std::max<size_t>(1, maxGroup)) {}

bool GroupCommit::Run(const Write& write) {
    Pending pending(&write);
    std::unique_lock lock(m_Mutex);
    m_Queue.push_back(&pending);
    // Leading once may not be enough: with a maximum of 2 and three writes queued, the third
    // caller can lead the first two and must go round again for its own.
    while (!pending.done) {
        if (!m_Leading) {
            Lead(lock);
        } else {
            pending.wake.wait(lock);
        }
    }
    if (pending.failure) std::rethrow_exception(pending.failure);
    return pending.kept;
}

// Entered and left with the lock held; it is released during the transaction so that new writes
// can queue.
void GroupCommit::Lead(std::unique_lock<std::mutex>& lock) {
    m_Leading = true;
    const size_t take = std::min(m_Queue.size(), m_MaxGroup);
    std::vector<Pending*> group(m_Queue.begin(), m_Queue.begin() + static_cast<long>(take));
    m_Queue.erase(m_Queue.begin(), m_Queue.begin() + static_cast<long>(take));
    lock.unlock();

    // Kept rather than thrown at once: the group must still be marked done and m_Leading cleared,
    // or the waiting callers would never return.
    std::exception_ptr commitFailure;
    try {
        m_Transaction([&group](SqliteConnection& db) {
            for (Pending* pending : group) {
                db.Prepare("SAVEPOINT one_write").Run();
                try {
                    pending->kept = (*pending->write)(db);
                } catch (...) {
                    pending->failure = std::current_exception();
                    pending->kept = false;
                }
                // Rolling back to a savepoint leaves it open, so the release below is needed in
                // both cases.
                if (!pending->kept) db.Prepare("ROLLBACK TO one_write").Run();
                db.Prepare("RELEASE one_write").Run();
            }
        });
    } catch (...) {
        commitFailure = std::current_exception();
    }

    lock.lock();
    for (Pending* pending : group) {
        if (commitFailure) {
            pending->failure = commitFailure;
            pending->kept = false;
        }
        pending->done = true;
    }
    ++m_Commits;
    m_Writes += group.size();
    m_Leading = false;
    // Notified under the lock, because once it is free a finished caller may return and destroy
    // its Pending, condition variable included.
    for (Pending* pending : group) pending->wake.notify_one();
    // The first that waited since leads the next group (if it is not leading already: a
    // new arrival may have found no leader and taken over).
    if (!m_Queue.empty()) m_Queue.front()->wake.notify_one();
}

size_t GroupCommit::commits() const {
    std::lock_guard lock(m_Mutex);
    return m_Commits;
}

size_t GroupCommit::writes() const {
    std::lock_guard lock(m_Mutex);
    return m_Writes;
}

}  // namespace server
