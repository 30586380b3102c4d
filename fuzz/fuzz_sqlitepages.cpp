// SQLite database files as the repair tool reads them past SQLite: the
// header (against an expected page size of 512), the freelist, the b-tree
// walked from each page, with the record numbers of its leaves, and the
// cells, overflow chains and records of every table leaf page and of every
// index page (the records of a table declared WITHOUT ROWID). An input
// whose header is unreadable is read as pages of 512 bytes; the input is
// also taken as one record, whole and cut, and as the write-ahead log of a
// database of itself, whose pages are then read through the log.
#include "varmain/repair/sqlitepages.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer file(&input);
    file.open(QIODevice::ReadOnly);
    SqlitePages::Reader reader(file);
    if (!reader.readHeader(512))
        reader.setGeometry({512, 0, 1});
    bool whole = false;
    (void)reader.freePages(&whole);
    // Each page walked as a root and read as a leaf; a few hundred pages
    // keep a run short.
    for (quint32 page = 1; page <= reader.pageCount() && page <= 256; ++page) {
        (void)reader.treePages(page);
        (void)reader.tableLeaves(page);
        for (const SqlitePages::LeafCell &cell : reader.tableLeafCells(page))
            if (cell.values)
                (void)cell.values->size();
        (void)reader.indexTree(page);
        for (const SqlitePages::IndexCell &cell : reader.indexCells(page))
            if (cell.values)
                (void)cell.values->size();
    }
    QBuffer log(&input);
    log.open(QIODevice::ReadOnly);
    SqlitePages::WalOverlay overlay(file, log, 512);
    SqlitePages::Reader throughLog(overlay);
    if (overlay.frames() > 0 && throughLog.readHeader(512))
        for (quint32 page = 1; page <= throughLog.pageCount() && page <= 64; ++page)
            (void)throughLog.tableLeafCells(page);
    (void)SqlitePages::decodeRecord(input);
    (void)SqlitePages::decodeCutRecord(input, qint64(size) * 2 + 1);
    return 0;
}
