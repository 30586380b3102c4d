// A second program for the store's tests: holds a data file open in a mode,
// or writes inside a transaction until it is killed.
//   store_holder hold <stored name> <mode>   prints "ready <code>", closes on "close" or EOF
//   store_holder crash <stored name> <n>     commits n records, prints "committed <file size>",
//                                            then "inside" from within an unfinished
//                                            transaction, and waits
//   store_holder bulk <stored name> <n>      writes n records in bulk-write mode, printing
//                                            "writing" first and "done <records>" at the end
//   store_holder save <stored name> <n>      adds the record "saved <n>" (code <n>) and prints
//                                            "saved <code>", the open's or the write's result,
//                                            with the message after it where it failed
#include "runtime/storetable.h"
#include "support_items.h"

#include <QFileInfo>
#include <QString>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const std::string command = argv[1];
    const QString name = QString::fromLocal8Bit(argv[2]);
    const int number = std::stoi(argv[3]);
    StoreTable t(&itemsDef());
    if (command == "hold") {
        const StoreError e = t.open(name, QStringLiteral("Items"), number);
        std::printf("ready %d\n", e.code);
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line) && line != "close") { }
        (void)t.close(); // no bulk write to end
        return 0;
    }
    if (command == "crash") {
        if (!t.create(name, QStringLiteral("Items")).ok() || !t.open(name, QStringLiteral("Items")).ok())
            return 1;
        for (int i = 0; i < number; ++i) {
            Record r = makeItem(QStringLiteral("committed %1").arg(i, 4, 10, QChar('0')), QString::number(i), i + 1);
            if (!t.insert(r).ok())
                return 1;
        }
        std::printf("committed %lld\n", static_cast<long long>(QFileInfo(t.path()).size()));
        std::fflush(stdout);
        StoreTransaction tx(t, 1000);
        Record first;
        if (!tx.isActive() || !t.fetchRow(1, first).ok())
            return 1;
        first.setText(ITM::Name, u"overwritten, never committed");
        if (!t.update(first).ok() || !t.remove(first).ok())
            return 1;
        // Enough to overflow SQLite's page cache, so that changed pages reach
        // the data file before the end and only the journal can undo them.
        for (int i = 0; i < 12000; ++i) {
            Record r = makeItem(QStringLiteral("uncommitted %1").arg(i), QStringLiteral("u%1").arg(i));
            r.setMemo(QString(100, QChar('m')));
            if (!t.insert(r).ok())
                return 1;
        }
        std::printf("inside\n");
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (command == "save") {
        StoreError e = t.open(name, QStringLiteral("Items"));
        if (e.ok()) {
            Record r = makeItem(QStringLiteral("saved %1").arg(number), QString::number(number));
            e = t.insert(r);
        }
        std::printf("saved %d %s\n", e.code, qPrintable(e.message()));
        std::fflush(stdout);
        (void)t.close(); // no bulk write to end
        return 0;
    }
    if (command == "bulk") {
        if (!t.open(name, QStringLiteral("Items")).ok() || !t.beginBulkWrite().ok())
            return 1;
        std::printf("writing\n");
        std::fflush(stdout);
        for (int i = 0; i < number; ++i) {
            // Names spread over the whole order, so every batch touches
            // index pages everywhere.
            const int spread = int((qint64(i) * 7919) % number);
            Record r = makeItem(QStringLiteral("bulk %1").arg(spread, 6, 10, QChar('0')), QStringLiteral("b%1").arg(i),
                                i % 50, QStringLiteral("g%1").arg(i % 7));
            r.setMemo(QStringLiteral("written in bulk"));
            if (!t.insert(r).ok())
                return 1;
        }
        if (!t.endBulkWrite().ok())
            return 1;
        std::printf("done %lld\n", static_cast<long long>(t.records().valueOr(-1)));
        std::fflush(stdout);
        return 0;
    }
    return 2;
}
