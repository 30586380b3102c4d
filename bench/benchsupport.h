#pragma once

// What every benchmark shares: no display unless one is asked for, and the
// resident memory of the process.

#include <QByteArray>
#include <QFile>
#include <QList>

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
