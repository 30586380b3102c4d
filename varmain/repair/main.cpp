// varnrepair <data file> <example file>
//
// Checks a data file and, when it is damaged, rebuilds it from its example
// file (see repair.h). Writes what it did to its output and, when it changed
// the file or failed to, appends it to the log beside the data file, which
// gets the data file's permissions (a file it leaves as it is, sound or in
// use, gets no log). What went wrong (why the file was left
// alone, a log that could not be written) goes to the error output too,
// each line starting with "varnrepair: ". Exit status: 0 sound or repaired,
// 1 the repair failed (the data file is then untouched), 2 wrong arguments,
// 3 the file is in use by another program, 4 sound or repaired as the output
// says, but the log could not be written. A file of an earlier layout that is
// converted counts as sound.

#include "repair.h"

#include "runtime/sidefiles.h"
#include "runtime/writefailure.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Appends `lines` to the log at `path` under a line with the time and the
// data file; the reason when the log cannot be written whole (what it held
// before is then all it holds: the log is written unbuffered, so that
// nothing of a write that stopped part-way is left to be written later, and
// cut back to where the entry began).
QString appendToLog(const QString &path, const QString &dataFile, const QStringList &lines)
{
    QByteArray text
        = (QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral(" varnrepair ") + dataFile + u'\n')
              .toUtf8();
    for (const QString &line : lines)
        text += (QStringLiteral("  ") + line + u'\n').toUtf8();
    // Opened as every name beside the user's data is: links followed only
    // where no one else could have put them, nothing but a file of the
    // user's own or of a fellow writer of the data file, never waited on.
    const Result<int> fd = openLogBesideDataFile(path, dataFile);
    if (!fd)
        return QStringLiteral("The log %1 cannot be written: %2").arg(path, fd.error().detail);
    // It names records of the data file: those who may not read the data
    // file may not read it either, and its maker may always write it again
    // (a device such as /dev/null is left as it is, and so is the log of a
    // data file that is not there).
    fitToDataFile(*fd, dataFile);
    QFile log;
    if (!log.open(*fd, QIODevice::Append | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return QStringLiteral("The log %1 cannot be written: %2").arg(path, log.errorString());
    }
    const qint64 before = log.size();
    if (log.write(text) == text.size() && log.flush())
        return {};
    const QString why = writeFailureText(log);
    (void)log.resize(before); // no half entry; a log that cannot shrink keeps it
    return QStringLiteral("The log %1 cannot be written: %2").arg(path, why);
}

} // namespace

int main(int argc, char **argv)
{
    // A file grown to the size limit ends a write with an error to report,
    // not the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: varnrepair <data file> <example file>\n");
        return 2;
    }
    const RepairReport report = repairDataFile(args.at(0), args.at(1));

    QTextStream out(stdout);
    for (const QString &line : report.lines)
        out << line << '\n';
    out.flush();

    QStringList errors = report.errors;
    const bool untouched = report.result == RepairReport::Sound || report.result == RepairReport::InUse;
    const QString logFailure = untouched ? QString() : appendToLog(repairLogPath(args.at(0)), args.at(0), report.lines);
    if (!logFailure.isEmpty())
        errors << logFailure;
    QTextStream err(stderr);
    for (const QString &line : std::as_const(errors))
        err << "varnrepair: " << line << '\n';
    err.flush();

    switch (report.result) {
    case RepairReport::Sound:
    case RepairReport::Converted:
    case RepairReport::Repaired: return logFailure.isEmpty() ? 0 : 4;
    case RepairReport::InUse: return 3;
    case RepairReport::Failed: break;
    }
    return 1;
}
