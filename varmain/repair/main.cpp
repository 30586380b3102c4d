// varnrepair <data file> <example file>
//
// Checks a data file and, when it is damaged, rebuilds it from its example
// file (see repair.h). Writes what it did to its output and appends it to
// the log beside the data file. Exit status: 0 sound or repaired, 1 the
// repair failed (the data file is then untouched), 2 wrong arguments,
// 3 the file is in use by another program.

#include "repair.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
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

    QFile log(repairLogPath(args.at(0)));
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream s(&log);
        s << QDateTime::currentDateTime().toString(Qt::ISODate) << " varnrepair " << args.at(0) << '\n';
        for (const QString &line : report.lines)
            s << "  " << line << '\n';
    } else {
        std::fprintf(stderr, "varnrepair: cannot write the log %s\n", qPrintable(log.fileName()));
    }

    switch (report.result) {
    case RepairReport::Sound:
    case RepairReport::Repaired: return 0;
    case RepairReport::InUse: return 3;
    case RepairReport::Failed: break;
    }
    return 1;
}
