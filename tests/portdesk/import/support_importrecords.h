#pragma once

#include "portdesk/import/importrun.h"
#include "runtime/storetable.h"

#include <QList>
#include <QStringEncoder>

#include <atomic>

// What the import tests read back and run: the records an import stored,
// and an import run to its end with no progress and no cancel.

// The records of the target's destination file in the order they were
// stored; empty when the file cannot be opened.
inline QList<Record> storedRecords(ImportTarget t)
{
    const ImportDestination &d = importDestination(t);
    StoreTable table(d.def);
    QList<Record> out;
    if (!table.open(d.storedName(), d.def->label).ok())
        return out;
    for (qint64 id = 1;; ++id) {
        Record r(d.def);
        if (!table.fetchRow(id, r).ok())
            break;
        out << r;
    }
    return out;
}

// The texts of `fields` of each record of the target's file, in the order
// the records were stored.
inline QList<QStringList> storedTexts(ImportTarget t, const QList<int> &fields)
{
    QList<QStringList> out;
    for (const Record &r : storedRecords(t)) {
        QStringList texts;
        for (int f : fields)
            texts << r.text(f);
        out << texts;
    }
    return out;
}

// A products file as spreadsheet programs save "Unicode text": UTF-16 in
// `order` with its byte order mark, a header line and two products; and
// the description and price of each product as the import stores them.
inline QByteArray utf16ProductsFile(QStringConverter::Encoding order)
{
    QStringEncoder encoder(order);
    return (order == QStringConverter::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF"))
           + QByteArray(encoder.encode(
               QStringLiteral("DESCRIPTION,PRICE\r\n\u03A9mega Sixteen,4.25\r\nPlain Sixteen,5.00\r\n")));
}
inline const QList<QStringList> Utf16Products = {{QStringLiteral("\u03A9mega Sixteen"), QStringLiteral("4.25")},
                                                 {QStringLiteral("Plain Sixteen"), QStringLiteral("5.00")}};

inline ImportOutcome runToEnd(const ImportJob &j)
{
    std::atomic_bool cancel = false;
    return runImport(j, {}, cancel);
}
