#pragma once

#include <QString>
#include <QStringList>

// Repairs a data file of the record store from its example file.
//
// The example file names the tables, columns and keys the programs need: a
// floor, not a mold. The data file is judged first: a file that opens as
// the programs open it, passes SQLite's integrity check, whose records read
// and whose tables hold the example file's columns and keys is sound and
// left alone, whatever else it holds (columns, tables, indexes, views and
// triggers a user added beside the example's). A table that holds the
// example's columns as an earlier build declared them (decimal columns
// INTEGER), or lacks a column a user dropped, is converted in place as Build
// converts it (StoreSchema::convertTable()), where nothing else is wrong. A
// damaged one is rebuilt: a new file starts as a copy of the example file
// (the tables and keys, no records); the columns and tables a user added are
// made in it, every record that can still be read is copied into it under
// its own record number (by column name: a column the file lacks gets its
// default), the indexes, views and triggers a user added are made again,
// the damaged file is kept beside it as a backup ("Products.bak", or
// "Products.bak.1" ... when that is taken) and the new file takes its name,
// with the data file's permissions and group, in a swap that the next open
// finishes or undoes where it is cut off (see runtime/repairswap.h). A user's object is made from
// the statement the damaged file stores for it, as one statement of its kind
// and name (StoreSchema::makeSchemaObject()); one that cannot be made, or
// would not work in the new file, is left out and named. A data file that
// is a symbolic link stays one: the file it names is repaired, its backup
// kept beside it. While it works the tool holds the file for itself through
// the store's lock file, so no program has it open. Nothing is written to
// the damaged file: the pages of a write-ahead log ("-wal") of its own are
// read with it, as SQLite reads them, and that log (no other file under its
// name) is kept beside the backup.
//
// The records are those the file's pages still hold (see pagerecovery.h
// and tablecopy.h): every record whole on a leaf page of the table is kept,
// wherever the page lies; pages on the freelist are not read, so deleted
// records stay deleted, and so do those found only on a page left from an
// earlier state of the file (one the table's b-tree no longer reaches in a
// file read with its log, which moved the table on), where the b-tree,
// whole, places them on a sound leaf (one that reads whole, placed exactly,
// and no second copy of another page) that holds no such record: set
// aside, counted apart and left in the backup (see RecordCount). A root or interior page that does not read, or that is a
// second copy of one of the table's leaves, is damage, not an earlier
// state: the pages under it are read as the table's. A field of the file's header (its page size, the
// bytes reserved at the end of each page, its text encoding) is a claim
// tried against the pages and the example file. A record of which a value
// can be read only in part (a long value that goes on on pages that cannot
// be read, a text that a stretch of zeros cuts short) is kept cut, with
// what could be read, and counted apart.
// A record SQLite reads is copied as SQLite reads it where the pages hold it
// so.
//
// A table whose definition is not the example file's (nor a user's change
// of it) is damaged, and is read from its pages alone, by the example file's
// columns and the columns a user added that its stored statement still names
// after them (see userColumns()); values a record holds past those are left
// out, and the records that held them counted in the output. A user's table
// is read by the statement the file stores for it, whatever other entry of
// the file's list of objects is damaged (entries SQLite cannot read are
// read from the list's pages); one whose statement cannot be made is not
// copied, and its records are counted lost; a list that cannot be read is
// said. A user's table declared WITHOUT ROWID is read from its own b-tree
// (see KeyedCopy); one declared AUTOINCREMENT keeps the next record number
// the file kept for it, or, where that cannot be read, the highest record
// number kept, which is said.
// A table's lost records are those the damaged file held, as far as it can
// tell, that were not copied (see RecordCount::countLost()): records its
// key indexes name (but where a sound leaf of the table's tree, placed by
// cells that read, says there is no such record), records found
// whole but twice with different values or not fitting the table, records
// that would duplicate a unique key in the new file, the record numbers
// that the table's b-tree gives pages that are lost (a page of another
// kind, or one whose records do not fit its place: a page written in the
// wrong place), and at least as many as the table's own count of records
// exceeds what was kept, where its b-tree is whole. When neither that count
// nor a key that names every record can be read, the damaged records found
// on the table's pages count too, and the output says so, and that the
// count may be short where pages may be lost that cannot be counted. Kept
// and lost never add up to more than the file held; the records set aside,
// deleted before, are beside them. A file shorter than its header says is
// reported with the pages it misses.
struct RepairReport
{
    enum Result { Sound, Converted, Repaired, InUse, Failed };
    Result result = Failed;
    QString backup;  // the backup's path when repaired
    qint64 kept = 0; // records copied into the new file
    qint64 cut = 0;  // of them, those kept cut
    qint64 lost = 0; // records of the damaged file that were not copied
    // Records found only on pages left from an earlier state of the file,
    // deleted before: not copied, and not lost.
    qint64 setAside = 0;
    // More may be lost than counted: pages of a table lost whole whose
    // records cannot all be counted.
    bool lostMayBeShort = false;
    QStringList lines;  // what was done, for the output and the log
    QStringList errors; // why nothing was done (also in `lines`), for the error output
};

// `dataFile` and `exampleFile` are paths; nothing is run through a shell.
RepairReport repairDataFile(const QString &dataFile, const QString &exampleFile);

// The log beside the data file: "Products.log" for "Products.tps".
QString repairLogPath(const QString &dataFile);
