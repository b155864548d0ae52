#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "engine/base/NoSigPipe.h"

// Writing into a pipe (or a socket) whose far end is closed raises SIGPIPE, which ends the
// program. Inside the guard the write fails with EPIPE; the signal it raised is taken back, so
// it does not end the program when the guard goes either, and the thread's mask is as before.
TEST(NoSigPipe, AWriteIntoAClosedPipeFailsWithEpipeAndNoSignalFollowsLater) {
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    for (int i = 0; i < 2; ++i) {
        const engine::NoSigPipe quiet;
        errno = 0;
        EXPECT_EQ(::write(ends[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
    }
    ::close(ends[1]);
    sigset_t pending, after;
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
    EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE));
}
