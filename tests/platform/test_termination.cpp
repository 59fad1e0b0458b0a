// A write to a connection whose other end went away: with broken pipes
// survived, the write fails with EPIPE and the process goes on; a program
// it starts afterwards has SIGPIPE's default back.
#include "platform/termination.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a child process and returns its wait status.
template <typename Body> int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(99);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

// Writes to a socket whose peer is closed: exits 0 when the write failed
// with EPIPE, 1 when it failed otherwise (or went through).
void WriteToAClosedPeer() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        ::_exit(2);
    ::close(pair[1]);
    const char byte = 'x';
    const ssize_t n = ::write(pair[0], &byte, 1);
    ::_exit(n < 0 && errno == EPIPE ? 0 : 1);
}

TEST(BrokenPipes, AWriteToAClosedPeerFailsWithoutEndingTheProcess) {
    // As the process is by default: the write ends it.
    const int plain = InChild(WriteToAClosedPeer);
    ASSERT_TRUE(WIFSIGNALED(plain)) << "status " << plain;
    EXPECT_EQ(WTERMSIG(plain), SIGPIPE);

    const int survived = InChild([] {
        platform::SurviveBrokenPipes();
        WriteToAClosedPeer();
    });
    ASSERT_TRUE(WIFEXITED(survived)) << "status " << survived;
    EXPECT_EQ(WEXITSTATUS(survived), 0);
}

TEST(BrokenPipes, AProgramStartedAfterwardsHasTheDefaultBack) {
    const int status = InChild([] {
        platform::SurviveBrokenPipes();
        // A shell that sends itself SIGPIPE ends by it unless it is ignored.
        ::execlp("sh", "sh", "-c", "kill -PIPE $$; exit 0", static_cast<char *>(nullptr));
        ::_exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

} // namespace
