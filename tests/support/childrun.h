#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a forked copy of the test process and waits for it: how a
// test watches a writer fail part-way (files limited to `maxFileBytes`, so a
// write past it fails with EFBIG) or die (the body raises SIGKILL) without
// taking the test with it. The child ends with _exit(body's result), so no
// destructor of the test's objects runs twice.
//
// Returns the child's exit code, or -signal when a signal ended it; -1000
// when no child could be made.
inline int runInChild(const std::function<int()> &body, rlim_t maxFileBytes = RLIM_INFINITY)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1000;
    if (pid == 0) {
        if (maxFileBytes != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN); // the write fails instead
            const rlimit limit{maxFileBytes, maxFileBytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1000;
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return WEXITSTATUS(status);
}
