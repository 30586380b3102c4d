#pragma once

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <functional>
#include <limits>
#include <optional>

// A reader of the pages of an SQLite database file, byte by byte, for a file
// that SQLite itself cannot read whole (a page overwritten, the file cut
// short, its first page gone). It follows the documented file format: the
// 100-byte header, b-tree pages, cells, overflow chains, records and the
// freelist. Every offset, length and page number read from the file is
// checked before it is used; a chain or tree that loops or leaves the file
// ends there. Nothing is written.
namespace SqlitePages {

// How the file's pages are laid out: from the header, or given by the caller
// when the header is gone.
struct Geometry
{
    int pageSize = 0; // 512 ... 65536, a power of two
    int reserved = 0; // bytes at the end of every page that hold no data
    int encoding = 1; // of text values: 1 UTF-8, 2 UTF-16le, 3 UTF-16be

    bool valid() const;
    int usable() const { return pageSize - reserved; }
};

// One value of a record, as the record stores it.
struct Value
{
    enum Kind : quint8 { Null, Integer, Real, Text, Blob };
    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // a text (in the file's encoding) or a blob
    // Only the first bytes of the value could be read, or none of them (see
    // LeafCell::cut); a number cut so has no value.
    bool cut = false;
};

// One cell of a table b-tree leaf page.
struct LeafCell
{
    qint64 rowid = 0;
    // The record's values; nullopt when the cell or its record cannot be
    // read (a damaged record, not a guess at one).
    std::optional<QList<Value>> values;
    // The record's overflow chain breaks (it leads out of the file, back to
    // a page of its own or ends early): `values` holds what the pages before
    // the break hold, each value from the break on marked cut.
    bool cut = false;
};

// One cell of an index b-tree page, a leaf or an interior page (both hold
// entries of the index): its record as LeafCell holds one.
struct IndexCell
{
    std::optional<QList<Value>> values;
    bool cut = false;
    quint32 child = 0; // of an interior page: the page of the entries before it
};

// The pages of an index b-tree (or of a table declared WITHOUT ROWID, whose
// records are the entries of one), as walked from its root: each page of the
// tree's kind reached, in the order reached, and whether every child named
// is such a page, reached once.
struct IndexTree
{
    QList<quint32> pages;
    bool whole = false;
};

// The record numbers a leaf page of a table b-tree may hold, as the keys of
// the interior pages above it say: greater than `low`, at most `high`.
struct RowidRange
{
    qint64 low = std::numeric_limits<qint64>::min();
    qint64 high = std::numeric_limits<qint64>::max();
    bool contains(qint64 rowid) const { return rowid > low && rowid <= high; }
};

// A place the table b-tree gives a page: the root, or a child of an
// interior page that the tree does not contradict, with the record numbers
// the place holds.
struct TreePlace
{
    enum Kind : quint8 {
        Leaf,     // a table leaf page: whether its records fit the place is for its reader to tell
        Interior, // an interior page whose keys fit the place
        Lost      // no page of the tree, or an interior page whose keys the place contradicts
    };
    quint32 page = 0;
    RowidRange range;
    Kind kind = Lost;
    // The place (an index into TableTree::places) of the interior page
    // that gives this one; -1 for the root's.
    qsizetype parent = -1;
};

// What a table b-tree says of its pages. An interior page whose keys do not
// rise or leave the range its place gives it is judged damaged, and so is
// what it names: its children are read, but given no range by it. A page
// that two places claim is given no range either.
struct TableTree
{
    // The leaf pages reached, each with the range of the one place that
    // gives it one, else the whole range.
    QHash<quint32, RowidRange> leaves;
    // The root's place and those its sound interior pages give.
    QList<TreePlace> places;
    // Every page reached once, no interior page judged damaged and every
    // place a page of the tree (whether the records of a leaf fit its place
    // is for the leaf's reader to tell).
    bool whole = false;
};

// The values of a record (the payload of a cell), or nullopt unless its
// header and every value lie wholly inside it and fill it exactly.
std::optional<QList<Value>> decodeRecord(const QByteArray &payload);
// The values of a record of `size` bytes of which only the first, `prefix`,
// could be read: nullopt unless its header lies wholly in the prefix and its
// values take `size` bytes in all. Values that reach past the prefix are
// marked cut.
std::optional<QList<Value>> decodeCutRecord(const QByteArray &prefix, qint64 size);

class Reader
{
public:
    // `file` is open for reading and seekable; not owned, read from when asked.
    explicit Reader(QIODevice &file);

    // Reads the header of page 1: true when it is whole (the file format's
    // mark, a valid page size), and the geometry is then the file's. A page
    // size that is no valid one, or that the file contradicts (its size is no
    // multiple of it, or the header's count of pages at that size is not the
    // file's size), while `expectedPageSize` (0: none) agrees with the file,
    // is a damaged field: the file is then read by the expected size
    // (pageSizeReplaced()), and the rest of the header as it stands.
    bool readHeader(int expectedPageSize = 0);
    // Whether readHeader() read the file by the expected page size in place
    // of the header's.
    bool pageSizeReplaced() const { return m_pageSizeReplaced; }
    // For a file whose header is gone: the geometry to read it by.
    void setGeometry(const Geometry &geometry);
    // Reads the pages with `reserved` bytes reserved at the end of each and
    // texts of `encoding`, in place of what the header says (its other
    // fields kept); nothing changes where the geometry would not be valid.
    void readBy(int reserved, int encoding);
    const Geometry &geometry() const { return m_geometry; }

    // The pages the file holds, whatever its header says (the last may be
    // cut short).
    quint32 pageCount() const { return m_pageCount; }
    // How many pages fewer than the header says the file holds; 0 when the
    // header says none or no more. The header's count is one field of it: a
    // file cut short is told by its pages (see PageRecovery::pagesMissing()).
    quint32 pagesMissing() const { return m_pagesMissing; }

    // The pages on the freelist (trunks and leaves). `whole` tells whether
    // the list was read to its end and holds as many pages as the header
    // says; it is false when there is no header.
    QSet<quint32> freePages(bool *whole) const;

    // The pages of the b-tree whose root is `root` (interior and leaf pages
    // of a table or an index) that can be reached from it; a child that is
    // no b-tree page of the same kind, or is reached twice, is left out.
    QSet<quint32> treePages(quint32 root) const;

    // The leaf pages of the table b-tree whose root is `root` that can be
    // reached from it, each with the record numbers the tree gives it (see
    // tableTree()); as treePages() for the rest.
    QHash<quint32, RowidRange> tableLeaves(quint32 root) const;
    // What the table b-tree whose root is `root` says of its pages. A page
    // judged damaged (see TableTree) decides nothing of the pages below it:
    // a page that only it reaches is given the whole range.
    TableTree tableTree(quint32 root) const;

    // The cells of a table b-tree leaf page (empty for any other page). Of
    // a page whose count of cells does not fit on it, the cells of the
    // pointers that can be ones, from the first on. A cell whose size of
    // payload does not fit its record is read by the size its record's
    // header gives, where the record reads whole by it.
    QList<LeafCell> tableLeafCells(quint32 page) const;
    // The cells of an index b-tree page, leaf or interior (empty for any
    // other page), read as tableLeafCells() reads a leaf's.
    QList<IndexCell> indexCells(quint32 page) const;
    // The page of the last entries under an interior page of an index (its
    // right-most child); 0 for any other page.
    quint32 rightChild(quint32 page) const;
    // The pages of the index b-tree whose root is `root` (see IndexTree);
    // none when the root is no page of an index.
    IndexTree indexTree(quint32 root) const;

    // The page that holds SQLite's lock bytes in a file of more than 1 GiB:
    // it never holds data (0 when the file has no such page).
    quint32 lockBytePage() const;

private:
    QByteArray page(quint32 number) const;
    struct Node;
    // The pages of the b-tree whose root is `root`, in the order they are
    // reached (the root first), each once, with the children it names; a
    // child that is no page of the tree's kind is listed but not read on.
    QList<Node> walkTree(quint32 root) const;
    std::optional<QByteArray> payload(const QByteArray &page, int at, qint64 size, bool index, bool *cut) const;
    // The record of the cell at `at` of page `p` (past its sizes and, on a
    // table's page, its record number) whose payload takes `size` bytes.
    std::optional<QList<Value>> cellRecord(const QByteArray &p, qsizetype at, quint64 size, bool index,
                                           bool *cut) const;

    QIODevice &m_file;
    Geometry m_geometry;
    bool m_headerRead = false;
    bool m_pageSizeReplaced = false;
    quint32 m_firstTrunk = 0;
    quint32 m_freeCount = 0;
    quint32 m_pageCount = 0;
    quint32 m_pagesMissing = 0;
};

// A device that gives a file's bytes where asked and takes none: the pages
// of a database read from somewhere else than a file of their own.
class ReadOnlyDevice : public QIODevice
{
public:
    bool isSequential() const override { return false; }

protected:
    qint64 writeData(const char *, qint64) override { return -1; }
};

// A database file as SQLite reads it together with its write-ahead log
// ("-wal"): a page that a committed transaction of the log wrote is read
// from the newest such frame of the log, every other page from the file,
// and the database is as long as the last committed transaction left it. The
// log is read as SQLite reads it: its header's checksum, then frame by frame
// while each frame carries the header's salts and its checksum, which runs
// on from the frame before; frames after the last one that commits a
// transaction are not taken. A log whose header is not one, or whose pages
// are not of `pageSize` bytes, is not taken at all (frames() is then 0 and
// the file reads as it stands). Read-only; the two devices are not owned and
// are read from when asked.
class WalOverlay : public ReadOnlyDevice
{
public:
    WalOverlay(QIODevice &database, QIODevice &wal, int pageSize);

    // The frames taken from the log: those of its committed transactions.
    qint64 frames() const { return m_frames; }
    // The pages that the log gives.
    qsizetype pages() const { return m_newest.size(); }
    qint64 size() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    QIODevice &m_database;
    QIODevice &m_wal;
    int m_pageSize = 0;
    qint64 m_frames = 0;
    quint32 m_databasePages = 0;     // as the last committed transaction left the database
    QHash<quint32, qint64> m_newest; // page -> where its newest committed frame's page starts in the log
};

} // namespace SqlitePages
