#pragma once

// The import run as the import window starts it for the benchmarks: a CSV
// file into the products file of the data path, header line skipped,
// duplicate check on, the columns not yet linked.

#include "portdesk/import/importrun.h"

#include <QDir>

inline ImportJob productsImportJob(const ImportDestination &dest, const QString &folder, const QString &csv)
{
    ImportJob job;
    job.dest = &dest;
    job.sourcePath = csv;
    job.destinationName = dest.storedName();
    job.duplicatesPath = QDir(folder).filePath(QStringLiteral("DUPES.TXT"));
    job.rows = BuildDestFields(dest);
    job.options.skipFirst = true;
    job.options.checkDupes = true;
    job.primed = Record(dest.def);
    return job;
}
