#pragma once

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace engine {

// Holds SIGPIPE off the calling thread for its scope. A socket or pipe written after its far
// end closed raises SIGPIPE on the writing thread, which ends the process; with the signal held,
// the write fails with EPIPE instead and the caller reports it. One that came meanwhile is taken
// back before the thread's mask is restored, so it is never delivered late.
class NoSigPipe {
public:
    NoSigPipe() {
        sigemptyset(&m_Pipe);
        sigaddset(&m_Pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_Pipe, &m_Before);
    }
    ~NoSigPipe() {
        const timespec none{0, 0};
        while (sigtimedwait(&m_Pipe, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &m_Before, nullptr);
    }
    NoSigPipe(const NoSigPipe&) = delete;
    NoSigPipe& operator=(const NoSigPipe&) = delete;

private:
    sigset_t m_Pipe;
    sigset_t m_Before;
};

}  // namespace engine
