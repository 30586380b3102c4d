#pragma once

// What every benchmark shares: no display unless one is asked for, and the
// resident memory of the process.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <ctime>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

// Benchmarks run without a display: the offscreen platform unless
// QT_QPA_PLATFORM names another (for example "xcb" to watch a run). Call
// before the application object is made.
inline void runHeadlessUnlessAsked()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Stops the benchmark when a step of its set-up fails (`ok` false): figures
// measured over a half-made file would mislead.
inline void require(bool ok, const char *step)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", step);
        std::exit(1);
    }
}

// The resident memory of this process in KiB (-1 when it cannot be read).
inline long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : -1;
}

// The processor time this process has used so far, in seconds: on a busy
// machine it tells the work done from the time spent waiting for a core.
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time used so far by the child processes this process has
// waited for (the outside tools a benchmark runs), in seconds.
inline double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The page faults this process has taken so far that needed no reading
// (fresh memory touched for the first time): what a growing heap costs.
inline long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The processor time this process has spent in the kernel so far, in
// seconds (page faults among it).
inline double systemSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}
